#include "InstrumentFreeze.h"
#include "OnShown.h"
#include "RemoteBus.h"
#include "ReportStatuses.h"
#include "SweepTraffic.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/LoggedMessages.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/Texts.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/sequencebar/SequenceBar.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace {

using benchtest::StatusesIn;
using namespace sweeptest;

// The boxes a run may hold its end with, and the Comment window the
// operator opens from a run another client paused.
enum class Question { SwitchPosition, StoppedByUser, EutFailed, InstrumentError, PrintReport, CommentWindow };

// The ways a run, or the program, ends while the box waits.
enum class End { TestStop, Quit, Close, Signal };

const char* QuestionName(Question question)
{
    switch (question) {
    case Question::SwitchPosition: return "SwitchPosition";
    case Question::StoppedByUser: return "TestStoppedByUser";
    case Question::EutFailed: return "HasTheEutFailed";
    case Question::InstrumentError: return "CommunicationsError";
    case Question::PrintReport: return "PrintAReport";
    case Question::CommentWindow: return "CommentWindowInAPausedRun";
    }
    return "";
}

const char* EndName(End end)
{
    switch (end) {
    case End::TestStop: return "TestStop";
    case End::Quit: return "Quit";
    case End::Close: return "WindowClose";
    case End::Signal: return "Signal";
    }
    return "";
}

struct QuestionCase {
    Question question;
    End end;
};

void PrintTo(const QuestionCase& c, std::ostream* out)
{
    *out << "\"" << QuestionName(c.question) << "\" waits, " << EndName(c.end) << " comes";
}

// Stands for the Comment window where a box's text is awaited.
const QString kCommentWindow = QStringLiteral("<the Comment window>");

const QList<QByteArray> kSafeLines{":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"};

// The type each question is met in: the switch position is a
// power-magnetics run's, the communications error the source's of a
// variations run; the others come in a dips run.
QString TypeFor(Question question)
{
    switch (question) {
    case Question::SwitchPosition: return QStringLiteral("POWER MAGNETICS CONTINUOUS");
    case Question::InstrumentError: return QStringLiteral("AC VOLTAGE VARIATIONS");
    default: return QStringLiteral("AC VOLTAGE DIPS");
    }
}

// The program on the simulated bench with the boxes shown as the operator
// sees them: no test answers them, a test acts once the box it waits for
// shows.
class RunQuestionsBench : public SweepBench {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) { return freeze_.Frozen(Instrument(instrument)); });
    }
    void TearDown() override
    {
        onShown_.reset();
        clock.unanswered = nullptr;
        acSwitch.SetLineLog({});
        freeze_.Release();
        ui::TestResponder::Instance().Install();
        ui::SetNoOneToAnswer(false);
        ClosingForTheSystem = false;
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    QString HomeFile(const QString& name) const { return QDir(home_.path()).filePath(name); }


    // Whether the close-down's last safe line comes to be the last line the
    // switch took, its error queries aside, within seconds.
    bool SwitchTookTheSafeLinesLast()
    {
        return QTest::qWaitFor(
            [this] {
                const QList<QByteArray> lines = LinesOf(TrafficOf(*transcript), QStringLiteral("AC switch"));
                return LastLineButErrorQueries(lines) == kSafeLines.last();
            },
            5000);
    }

    // The box shown now, when it is one of the program's message boxes.
    static QMessageBox* OpenBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

    // Calls `act` once the box whose text begins with `prompt` shows; each
    // box before it is answered with its default button. A box still open
    // five seconds after it showed at or after `act` is answered too, and
    // counted. The answers and the act are served by the box's own loop.
    void OnBox(const QString& prompt, std::function<void()> act)
    {
        onShown_.emplace([this, prompt, act](QObject* shown) {
            if (auto* window = qobject_cast<Comment*>(shown); window && prompt == kCommentWindow) {
                acted_ = true;
                benchtest::CloseIfStillOpen(window, answeredByTheTest);
                QMetaObject::invokeMethod(window, act, Qt::QueuedConnection);
                return false;
            }
            auto* box = qobject_cast<QMessageBox*>(shown);
            if (!box)
                return false;
            if (acted_) {
                AnswerIfStillOpen(box);
                return false;
            }
            if (!box->text().startsWith(prompt)) {
                boxesBefore << box->text().left(40);
                QMetaObject::invokeMethod(
                    box, [box] { box->defaultButton() ? box->defaultButton()->click() : box->reject(); },
                    Qt::QueuedConnection);
                return false;
            }
            acted_ = true;
            AnswerIfStillOpen(box);
            QMetaObject::invokeMethod(box, act, Qt::QueuedConnection);
            return false;
        });
    }

    InstrumentFreeze freeze_{*this};
    int answeredByTheTest = 0;
    QStringList boxesBefore;
    bool acted_ = false;

private:
    void AnswerIfStillOpen(QMessageBox* box) { benchtest::CloseIfStillOpen(box, answeredByTheTest); }

    std::optional<benchtest::OnShown> onShown_;
};

// A client's run, or for the report's question an operator's GO, comes to
// the case's box (or, paused by another client, to the Comment window the
// operator opens); while it waits the case's end comes, and the box must go
// down by itself.
class QuestionsOfARun : public RunQuestionsBench, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(QuestionsOfARun, TheEndTakesTheBoxDownKeepsTheRecordAndAnswersTheStart)
{
    const QuestionCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString type = TypeFor(c.question);
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    TestChanged = false;
    // Nothing has run yet: no protection read to put back.
    QList<Sent> stopLines;
    for (const Sent& one : StopLinesOnASoundBench(false))
        stopLines << one;
    transcript->Clear();

    const bool goRun = c.question == Question::PrintReport;
    const bool closes = c.end != End::TestStop;
    const QString reportFile = HomeFile(QStringLiteral("client.rpf"));
    std::optional<Remotecontrol> client;
    if (!goRun) {
        client.emplace();
        client->SetReportName(reportFile);
        client->SetReportSaveAfterTest(true);
    }
    qsizetype linesAtTheEnd = -1;
    const auto end = [&] {
        linesAtTheEnd = TrafficOf(*transcript).size();
        if (c.end == End::TestStop || c.end == End::Quit)
            if (!client)
                client.emplace();
        switch (c.end) {
        case End::TestStop:
            client->TestStop();
            break;
        case End::Quit:
            try {
                client->Quit();
            } catch (const VbError& error) {
                ADD_FAILURE() << where << ": Quit answered " << error.Description().toStdString();
            }
            break;
        case End::Close:
            Pulse1->close();
            break;
        case End::Signal:
            ClosingForTheSystem = true;
            ui::SetNoOneToAnswer(true);
            Pulse1->close();
            break;
        }
    };

    QString prompt;
    switch (c.question) {
    case Question::SwitchPosition:
        prompt = QStringLiteral("Switch Position");
        break;
    case Question::StoppedByUser:
        prompt = QStringLiteral("Test stopped by User");
        break;
    case Question::EutFailed:
        prompt = QStringLiteral("Has the EUT Failed?");
        break;
    case Question::InstrumentError:
        prompt = QStringLiteral("Error No 2");
        break;
    case Question::CommentWindow:
        prompt = kCommentWindow;
        break;
    case Question::PrintReport:
        // As the box shows it, its lines broken at "\n".
        prompt = LoadResString(461).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')).left(20);
        break;
    }
    OnBox(prompt, [&] {
        if (c.question == Question::InstrumentError)
            freeze_.Release();
        end();
    });
    // The operator stops the run at its first line to the switch.
    if (c.question == Question::StoppedByUser || c.question == Question::EutFailed) {
        auto posted = std::make_shared<bool>(false);
        acSwitch.SetLineLog([posted](bool sent, const QByteArray&) {
            if (sent || *posted)
                return;
            *posted = true;
            QMetaObject::invokeMethod(qApp, [] { cmdStopButton_Click(); }, Qt::QueuedConnection);
        });
    }
    // The switch hangs at its first line of the run, and another client
    // pauses the run then; the operator opens the Comment window from the
    // paused run. The switch answers nothing more: the close-down must not
    // take its stop lines as confirmed.
    std::optional<Remotecontrol> pauser;
    if (c.question == Question::CommentWindow) {
        pauser.emplace();
        auto posted = std::make_shared<bool>(false);
        acSwitch.SetLineLog([posted, &pauser, this](bool sent, const QByteArray&) {
            if (sent || *posted)
                return;
            *posted = true;
            QMetaObject::invokeMethod(
                qApp,
                [&pauser, this] {
                    freeze_.Now(acSwitch);
                    pauser->TestPause();
                    QMetaObject::invokeMethod(qApp, [] { P1Comment_Click(); }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        });
    }
    // The source freezes at its first query; it answers again at the box.
    if (c.question == Question::InstrumentError)
        freeze_.AtFirstQuery(acSource);

    const testsupport::LoggedMessages log;
    ui::TestResponder::Instance().Uninstall();
    QString answer = QStringLiteral("success");
    if (goRun)
        cmdGOButton_Click();
    else
        answer = testsupport::AnswerOf([&] { client->TestRun(); });
    acSwitch.SetLineLog({});
    EXPECT_TRUE(acted_) << where << ": the box never came; before it: " << boxesBefore.join('|').toStdString();
    if (closes) {
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000)) << where;
    }
    ui::TestResponder::Instance().Install();
    EXPECT_EQ(answeredByTheTest, 0) << where << ": the box waited for an answer after the end came";
    if (c.question == Question::CommentWindow && closes) {
        const QStringList said = log.Messages().filter(QStringLiteral("Close-down: stop lines "));
        EXPECT_EQ(said, QStringList{QStringLiteral("Close-down: stop lines not confirmed by the AC switch")}) << where;
    }

    // The start call is answered, with the run aborted.
    if (!goRun) {
        EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: ")))
            << where << ": " << answer.toStdString();
    }
    // The record is kept: in the client's report, or in the recovered
    // report the close keeps.
    QString record;
    if (!goRun) {
        record = StatusesIn(reportFile);
    } else {
        const QStringList kept =
            QDir(home_.path()).entryList({QStringLiteral("Recovered report *.rpf")}, QDir::Files);
        EXPECT_EQ(kept.size(), 1) << where;
        if (!kept.isEmpty())
            record = StatusesIn(HomeFile(kept.first()));
    }
    if (goRun)
        EXPECT_TRUE(record == QLatin1String("PASS")) << where << ": " << record.toStdString();
    else
        EXPECT_EQ(record.toStdString(), "ABORTED") << where;

    // Nothing of the run after its end came but the stop lines, the
    // instruments' error queries and the close-down's lines.
    if (closes) {
        EXPECT_TRUE(SwitchTookTheSafeLinesLast())
            << where << "\n"
            << TrafficText(TrafficOf(*transcript));
    }
    const QList<Sent> sent = TrafficOf(*transcript);
    ASSERT_GE(linesAtTheEnd, 0) << where;
    for (const Sent& one : sent.mid(linesAtTheEnd)) {
        bool stopLine = false;
        for (const Sent& stop : stopLines)
            stopLine = stopLine || (stop.instrument == one.instrument && stop.line == one.line);
        EXPECT_TRUE(stopLine || IsErrorQuery(one.line) || one.line.startsWith("CURR:PROT:")
                    || (closes && (kSafeLines.contains(one.line) || one.line == ":SYST:LOC")))
            << where << ": \"" << one.line.toStdString() << "\" to the " << one.instrument.toStdString()
            << " after the end\n"
            << TrafficText(sent);
    }
}

// An instrument whose link a run loses, in a type its run drives: the
// source in a variations run, the switch in a dips run.
struct LostLinkCase {
    const char* instrument;
    const char* type;
    const char* box; // how its box begins
};

void PrintTo(const LostLinkCase& c, std::ostream* out)
{
    *out << "the " << c.instrument << " lost in a run of " << c.type;
}

class ErrorBoxOfALostLink : public RunQuestionsBench, public ::testing::WithParamInterface<LostLinkCase> {};

// While the driver's box of a lost link waits, a client reads the run as
// under way and aborted; the box answered, the start is told the run was
// aborted and the run stays so.
TEST_P(ErrorBoxOfALostLink, WhileItWaitsTheRunIsUnderWayAndAborted)
{
    const LostLinkCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    ChooseSmallTest(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    TestChanged = false;
    Remotecontrol client;
    Remotecontrol reader;
    QString statusWhileWaiting;
    QString stateWhileWaiting;
    QString boxWaiting;
    OnBox(QStringLiteral("Error No 2"), [&] {
        statusWhileWaiting = reader.TestStatus();
        stateWhileWaiting = reader.TestState();
        freeze_.Release();
        if (QMessageBox* box = OpenBox()) {
            boxWaiting = box->text();
            box->defaultButton() ? box->defaultButton()->click() : box->reject();
        }
    });
    freeze_.AtFirstQuery(Instrument(QString::fromLatin1(c.instrument)));

    ui::TestResponder::Instance().Uninstall();
    const QString answer = testsupport::AnswerOf([&] { client.TestRun(); });
    ui::TestResponder::Instance().Install();

    ASSERT_TRUE(acted_) << where << ": the box never came; before it: " << boxesBefore.join('|').toStdString();
    EXPECT_TRUE(boxWaiting.startsWith(QLatin1String(c.box))) << where << ": " << boxWaiting.toStdString();
    EXPECT_TRUE(statusWhileWaiting.startsWith(QLatin1String("ABORTED"))) << where << ": "
                                                                           << statusWhileWaiting.toStdString();
    EXPECT_EQ(stateWhileWaiting.toStdString(), "1") << where;
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: "))) << where << ": "
                                                                                    << answer.toStdString();
    EXPECT_EQ(reader.TestStatus().toStdString(), "ABORTED") << where;
}

const LostLinkCase kLostLinks[] = {
    {"AC source", "AC VOLTAGE VARIATIONS", "Error No 2 : AC Source Communications Error"},
    {"AC switch", "AC VOLTAGE DIPS", "Error No 2 : AC Switch Communications Error"},
};

INSTANTIATE_TEST_SUITE_P(Instruments, ErrorBoxOfALostLink, ::testing::ValuesIn(kLostLinks),
                         [](const ::testing::TestParamInfo<LostLinkCase>& info) {
                             return TypeTestName(info.param.instrument);
                         });

std::vector<QuestionCase> QuestionCases()
{
    std::vector<QuestionCase> cases;
    for (const Question question : {Question::SwitchPosition, Question::StoppedByUser, Question::EutFailed,
                                    Question::InstrumentError, Question::PrintReport, Question::CommentWindow})
        for (const End end : {End::TestStop, End::Quit, End::Close, End::Signal})
            // The report's question comes after the run's end: a stop has
            // nothing left to end there, and the operator's close of the
            // window asks its own questions about the results.
            if (!(question == Question::PrintReport && (end == End::TestStop || end == End::Close)))
                cases.push_back({question, end});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Boxes, QuestionsOfARun, ::testing::ValuesIn(QuestionCases()),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) {
                             return std::string(QuestionName(info.param.question)) + "_" + EndName(info.param.end);
                         });

// How a run ends, its questions answered, before the program is closed:
// a GO run stopped by the operator or by the client's TestStop, or a
// client's whole run.
enum class RunEnd { OperatorStop, ClientStop, ClientsWholeRun };

const char* RunEndName(RunEnd end)
{
    switch (end) {
    case RunEnd::OperatorStop: return "GoStoppedByTheOperator";
    case RunEnd::ClientStop: return "GoStoppedByTestStop";
    case RunEnd::ClientsWholeRun: return "ClientsWholeRun";
    }
    return "";
}

struct EndedRunCase {
    RunEnd runEnd;
    End close; // the client's Quit or the window's close
};

void PrintTo(const EndedRunCase& c, std::ostream* out)
{
    *out << RunEndName(c.runEnd) << ", then " << EndName(c.close);
}

class ResultsOfAnEndedRun : public RunQuestionsBench, public ::testing::WithParamInterface<EndedRunCase> {};

// A client is there and asked for no report file: once the run has ended
// its results are in no file. The client's Quit, or the window's close
// (no one is asked while a client is there), keeps them in a recovered
// report in the settings folder, and the log says where.
TEST_P(ResultsOfAnEndedRun, AreKeptWhenTheProgramCloses)
{
    const EndedRunCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    TestChanged = false;
    Remotecontrol client;
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    if (c.runEnd == RunEnd::OperatorStop) {
        responder.QueueMsgBoxResult(ui::vbOK); // "Test stopped by User"
        responder.QueueMsgBoxResult(ui::vbNo); // "Has the EUT Failed?"
    }
    // The stop comes at the switch's first line.
    if (c.runEnd != RunEnd::ClientsWholeRun) {
        auto posted = std::make_shared<bool>(false);
        const RunEnd origin = c.runEnd;
        acSwitch.SetLineLog([posted, origin, &client](bool sent, const QByteArray&) {
            if (sent || *posted)
                return;
            *posted = true;
            QMetaObject::invokeMethod(
                qApp,
                [origin, &client] {
                    if (origin == RunEnd::OperatorStop)
                        cmdStopButton_Click();
                    else
                        client.TestStop();
                },
                Qt::QueuedConnection);
        });
    }
    const QString runAnswer = testsupport::AnswerOf([&] {
        if (c.runEnd == RunEnd::ClientsWholeRun)
            client.TestRun();
        else
            cmdGOButton_Click();
    });
    acSwitch.SetLineLog({});
    EXPECT_EQ(runAnswer.toStdString(), "success") << where;
    EXPECT_EQ(responder.Pending(), 0) << where;
    const QString status = c.runEnd == RunEnd::ClientsWholeRun ? QStringLiteral("PASS") : QStringLiteral("ABORTED");
    ASSERT_EQ(CurrentTest->Status().toStdString(), status.toStdString()) << where;

    const testsupport::LoggedMessages log;
    const QString closeAnswer = testsupport::AnswerOf([&] {
        if (c.close == End::Quit)
            client.Quit();
        else
            Pulse1->close();
    });
    EXPECT_EQ(closeAnswer.toStdString(), "success") << where;
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000)) << where;

    const QStringList kept = QDir(home_.path()).entryList({QStringLiteral("Recovered report *.rpf")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << where << ": " << kept.join(' ').toStdString();
    const QString path = HomeFile(kept.first());
    EXPECT_EQ(StatusesIn(path).toStdString(), status.toStdString()) << where;
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("The report with unsaved results was kept in %1").arg(path)))
        << where << ":\n" << log.Messages().join('\n').toStdString();
}

const EndedRunCase kEndedRuns[] = {
    {RunEnd::OperatorStop, End::Quit},   {RunEnd::OperatorStop, End::Close},
    {RunEnd::ClientStop, End::Quit},     {RunEnd::ClientStop, End::Close},
    {RunEnd::ClientsWholeRun, End::Quit}, {RunEnd::ClientsWholeRun, End::Close},
};

INSTANTIATE_TEST_SUITE_P(Closes, ResultsOfAnEndedRun, ::testing::ValuesIn(kEndedRuns),
                         [](const ::testing::TestParamInfo<EndedRunCase>& info) {
                             return std::string(RunEndName(info.param.runEnd)) + "_" + EndName(info.param.close);
                         });

// The question of the operator's stop that is open when the client's Quit
// comes.
struct StopQuestionCase {
    const char* box; // how it begins
    const char* name;
};

void PrintTo(const StopQuestionCase& c, std::ostream* out)
{
    *out << "Quit while \"" << c.box << "\" is open";
}

// The questions of a stop with a client on the program's bus, as another
// program calls.
class QuitInTheStopQuestions : public RunQuestionsBench, public ::testing::WithParamInterface<StopQuestionCase> {
protected:
    void PrepareBench() override { ASSERT_TRUE(remotetest::UsePrivateSessionBus()); }
};

// A client's run of eleven steps, stopped by the operator once the switch
// has its second :INIT; the client's Quit comes a moment after the stop's
// question opens. The Quit takes the box down, TestRun is told the run was
// aborted with its record in the client's report, and the program closes:
// the Quit is answered without an error and the safe lines reach the
// instruments.
TEST_P(QuitInTheStopQuestions, TakesTheBoxDownAndClosesTheProgram)
{
    const StopQuestionCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    TestTiming->SetTestDuration(11);
    TestChanged = false;
    const QString reportFile = HomeFile(QStringLiteral("client.rpf"));
    remotetest::Client client(QStringLiteral("client"));
    for (const auto& [property, value] :
         {std::pair<QString, QVariant>{QStringLiteral("ReportSaveAfterTest"), true}, {QStringLiteral("ReportName"), reportFile}}) {
        const QDBusMessage set = client.Set(property, value);
        ASSERT_EQ(set.type(), QDBusMessage::ReplyMessage) << property.toStdString() << ": " << set.errorMessage().toStdString();
    }
    transcript->Clear();

    auto inits = std::make_shared<int>(0);
    acSwitch.SetLineLog([inits](bool sent, const QByteArray& line) {
        if (sent || line != ":INIT" || ++*inits != 2)
            return;
        QMetaObject::invokeMethod(qApp, [] { cmdStopButton_Click(); }, Qt::QueuedConnection);
    });
    std::optional<QDBusPendingCall> quit;
    // A client that reads the run's state first calls a moment after the
    // box opened.
    OnBox(QString::fromLatin1(c.box), [&] {
        QTimer::singleShot(600, qApp, [&] { quit = client.AsyncCall(QStringLiteral("Quit")); });
    });

    ui::TestResponder::Instance().Uninstall();
    const QDBusMessage run = client.Call(QStringLiteral("TestRun"));
    acSwitch.SetLineLog({});
    ASSERT_TRUE(acted_) << where << ": the box never came; before it: " << boxesBefore.join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit && quit->isFinished(); }, 20000)) << where << ": Quit was never answered";
    ui::TestResponder::Instance().Install();
    EXPECT_EQ(answeredByTheTest, 0) << where << ": the box waited for an answer after the Quit";

    const QString runAnswer = run.type() == QDBusMessage::ErrorMessage ? run.errorMessage() : QStringLiteral("success");
    EXPECT_TRUE(runAnswer.startsWith(QLatin1String("Error 5: The test was aborted: "))) << where << ": "
                                                                                       << runAnswer.toStdString();
    EXPECT_EQ(StatusesIn(reportFile).toStdString(), "ABORTED") << where;
    const QString quitAnswer = quit->isError() ? quit->error().message() : QStringLiteral("success");
    EXPECT_EQ(quitAnswer.toStdString(), "success") << where;
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000)) << where;
    EXPECT_TRUE(SwitchTookTheSafeLinesLast())
        << where << "\n"
        << TrafficText(TrafficOf(*transcript));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return LinesOf(TrafficOf(*transcript), QStringLiteral("AC source")).contains(":SYST:LOC"); }, 5000))
        << where << "\n"
        << TrafficText(TrafficOf(*transcript));
}

const StopQuestionCase kStopQuestions[] = {
    {"Test stopped by User", "TestStoppedByUser"},
    {"Has the EUT Failed?", "HasTheEutFailed"},
};

INSTANTIATE_TEST_SUITE_P(Boxes, QuitInTheStopQuestions, ::testing::ValuesIn(kStopQuestions),
                         [](const ::testing::TestParamInfo<StopQuestionCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
