#include "LookingClock.h"
#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "platform/clock/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "tests/support/FastClock.h"
#include "tests/support/UnexpectedBoxes.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/RunOutcome.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A stop writes every stop line before it reads any answer: whatever the
// instrument that runs the test answers, loses or delays, the source's
// output-off (or the switch's abort) reaches it within a second of the stop,
// and the operator's notice that the test stopped opens within 2.5 s. The
// confirmations come after, and the record says of each line what the log
// says.
namespace {

// What came of each stop line, in the order named.
QStringList Outcomes(const QString& fates)
{
    static const QRegularExpression outcome(QStringLiteral("not confirmed|confirmed once sent again|confirmed"));
    QStringList found;
    for (auto match = outcome.globalMatch(fates); match.hasNext();)
        found << match.next().captured();
    return found;
}

using namespace sweeptest;

enum class Stopper { Client, Operator, Quit, Close };

const char* StopperName(Stopper stopper)
{
    switch (stopper) {
    case Stopper::Client: return "TestStop";
    case Stopper::Operator: return "OperatorsStop";
    case Stopper::Quit: return "Quit";
    case Stopper::Close: return "Close";
    }
    return "";
}

// What the instrument that runs the test does from the stop on.
enum class Fault {
    // It takes what it is sent, and answers nothing.
    LosesReplies,
    // It loses the first line of the stop, and carries out and answers the
    // rest.
    LosesAWrite,
    // It loses the first error query after the stop's lines, unanswered,
    // and carries out and answers the rest.
    LosesAReply,
    // It answers every query 600 ms late.
    AnswersLate,
};

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::LosesReplies: return "LosesReplies";
    case Fault::LosesAWrite: return "LosesAWrite";
    case Fault::LosesAReply: return "LosesAReply";
    case Fault::AnswersLate: return "Answers600msLate";
    }
    return "";
}

struct WrittenFirstCase {
    const char* type;
    Stopper stopper;
    Fault fault;
};

void PrintTo(const WrittenFirstCase& c, std::ostream* out)
{
    *out << c.type << ", stopped by " << StopperName(c.stopper) << " in the delay, the instrument running it "
         << FaultName(c.fault);
}

// The line that leaves the EUT safe in the type's stop lines: the source's
// output off, or the switch's abort.
QByteArray SafeLineOf(const QString& type)
{
    return DrivingInstrument(type) == QLatin1String("AC switch") ? QByteArray(":ABORT") : QByteArray(":OUTP 0");
}

class StopLinesWrittenFirst : public SweepBench, public ::testing::WithParamInterface<WrittenFirstCase> {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        SettleLinks(looking);
        // An instrument that will never answer a read has it waited out on
        // the program's clock at once.
        WaitOutReadsOf(
            [this](const QString& instrument) {
                return instrument == instrument_ && (silent_ || Instrument(instrument).LostAndSilent());
            },
            looking);
    }
    void TearDown() override
    {
        looking.look = nullptr;
        looking.unanswered = nullptr;
        Instrument(instrument_).SetSilent(false);
        Instrument(instrument_).SetReplyDelay(0);
        Instrument(instrument_).LoseMessages(1, 0);
        Instrument(instrument_).LoseMessagesStartingWith(QByteArray(), 0);
        testsupport::FailOnUnexpectedBoxes();
        ui::SetNoOneToAnswer(false);
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    void Strike(Fault fault)
    {
        sim::SimInstrument& instrument = Instrument(instrument_);
        switch (fault) {
        case Fault::LosesReplies:
            instrument.SetSilent(true);
            silent_ = true;
            break;
        case Fault::LosesAWrite:
            instrument.LoseMessages(1, 1);
            break;
        case Fault::LosesAReply:
            instrument.LoseMessagesStartingWith(":SYST:ERR?", 1);
            break;
        case Fault::AnswersLate:
            instrument.SetReplyDelay(600);
            break;
        }
    }

    QString instrument_ = QStringLiteral("AC source");
    bool silent_ = false;
    // The clock of the stop, which looks at the window at each wait: the
    // operator's notice opens inside the stop's waits.
    LookingClock looking;
};

TEST_P(StopLinesWrittenFirst, TheSafeLineGoesWithinASecondAndTheNoticeWithin2500ms)
{
    const WrittenFirstCase c = GetParam();
    const QString type = QString::fromLatin1(c.type);
    const std::string where = testing::PrintToString(c);
    instrument_ = DrivingInstrument(type);
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    acSource.Feed("CURR:PROT:STAT OFF\n");
    acSource.Feed("CURR:PROT:DELAY 1.5\n");
    transcript->Clear();

    const bool closes = c.stopper == Stopper::Quit || c.stopper == Stopper::Close;
    Remotecontrol client;
    const testsupport::LoggedMessages log;
    qint64 stoppedAt = -1;
    qint64 noticeAt = -1;
    bool eutAsked = false;
    QStringList boxes;
    ui::TestResponder::Instance().Clear();
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    platform::Clock& programClock = platform::CurrentClock();
    looking.look = [&](bool) {
        if (noticeAt < 0 && stoppedAt >= 0 && ui::WaitingBox().endsWith(QLatin1String("Test stopped by User")))
            noticeAt = programClock.NowMilliseconds();
    };
    ui::TestResponder::Instance().SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        if (box.prompt == QLatin1String("Test stopped by User")) {
            if (noticeAt < 0)
                noticeAt = programClock.NowMilliseconds();
            return;
        }
        if (box.prompt == QLatin1String("Has the EUT Failed?")) {
            eutAsked = true;
            return;
        }
        if (!box.prompt.contains(QLatin1String("Switch Position")))
            boxes << box.title + QStringLiteral(": ") + box.prompt.left(80);
    });
    const auto stop = [&] {
        stoppedAt = programClock.NowMilliseconds();
        switch (c.stopper) {
        case Stopper::Client:
            client.TestStop();
            break;
        case Stopper::Operator:
            cmdStopButton_Click();
            break;
        case Stopper::Quit:
            client.Quit();
            break;
        case Stopper::Close:
            Pulse1->close();
            break;
        }
    };
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (!RunGoingOn() || !qobject_cast<frmProgress*>(shown))
            return false;
        Strike(c.fault);
        QTimer::singleShot(0, stop);
        return true;
    });
    QString answer = QStringLiteral("success");
    try {
        client.TestRun();
    } catch (const VbError& error) {
        answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    }
    ASSERT_GE(stoppedAt, 0) << where << ": the run never came to its delay";
    // The stop has ended: its log says what came of its lines, or the
    // program has closed down.
    const auto stopLogged = [&] {
        return !log.Messages().filter(QRegularExpression(QStringLiteral("^Stop lines(:| to the)"))).isEmpty();
    };
    if (closes)
        ASSERT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 30000)) << where;
    else
        ASSERT_TRUE(QTest::qWaitFor(stopLogged, 30000)) << where;
    const QList<sim::SimInstrument::Stamped> received = Instrument(instrument_).TimedReceived();
    std::string seen = TrafficText(TrafficOf(*transcript)) + "\n" + log.Messages().join('\n').toStdString() +
        "\nanswer: " + answer.toStdString();

    // The line that leaves the EUT safe reaches the instrument within a
    // second of the stop; a lost first line is the stop's first, and the
    // next goes all the same.
    const QByteArray safeLine = SafeLineOf(type);
    qint64 safeAt = -1;
    QList<QByteArray> sinceTheStop;
    for (const sim::SimInstrument::Stamped& line : received)
        if (line.at >= stoppedAt) {
            sinceTheStop << line.line;
            if (safeAt < 0 && line.line == safeLine)
                safeAt = line.at;
        }
    const bool safeLineLostOnTheWay = c.fault == Fault::LosesAWrite && safeLine == ":ABORT";
    if (!safeLineLostOnTheWay) {
        ASSERT_GE(safeAt, 0) << where << ": the " << instrument_.toStdString() << " never got \""
                             << safeLine.toStdString() << "\"\n" << seen;
        EXPECT_LE(safeAt - stoppedAt, 1000) << where << ": \"" << safeLine.toStdString() << "\" reached the "
                                            << instrument_.toStdString() << " " << safeAt - stoppedAt
                                            << " ms after the stop\n" << seen;
    }
    // Every stop line went before the first question after them.
    // The protection goes back as the run found it: its lines are judged by
    // their kind.
    QList<QByteArray> stopLines;
    for (const Sent& one : StopLinesOf(type))
        if (!one.line.contains('?') && !PutsProtectionBack(one.line))
            stopLines << one.line;
    for (const QByteArray& line : sinceTheStop)
        if (PutsProtectionBack(line) && !line.contains('?') && !stopLines.contains(line))
            stopLines << line;
    // A question of the run the stop came in may still arrive with them.
    qsizetype firstStopLine = sinceTheStop.size();
    for (const QByteArray& line : stopLines)
        if (const qsizetype at = sinceTheStop.indexOf(line); at >= 0)
            firstStopLine = qMin(firstStopLine, at);
    qsizetype firstQuestion = -1;
    for (qsizetype i = firstStopLine; i < sinceTheStop.size() && firstQuestion < 0; ++i)
        if (sinceTheStop.at(i).contains('?'))
            firstQuestion = i;
    for (const QByteArray& line : stopLines) {
        if (line.contains('?') || (c.fault == Fault::LosesAWrite && line == stopLines.first()))
            continue;
        const qsizetype at = sinceTheStop.indexOf(line);
        EXPECT_GE(at, 0) << where << ": \"" << line.toStdString() << "\" never came\n" << seen;
        if (at >= 0 && firstQuestion >= 0) {
            EXPECT_LT(at, firstQuestion) << where << ": \"" << line.toStdString()
                                         << "\" came after a question of the stop\n" << seen;
        }
    }

    if (c.stopper == Stopper::Operator) {
        ASSERT_GE(noticeAt, 0) << where << ": the operator's notice never opened\n" << seen;
        EXPECT_LE(noticeAt - stoppedAt, 2500) << where << ": the notice opened " << noticeAt - stoppedAt
                                              << " ms after the stop\n" << seen;
        EXPECT_TRUE(eutAsked) << where << ": the operator was not asked whether the EUT failed";
    }
    if (c.fault == Fault::AnswersLate) {
        // A healthy instrument, only late, is never doubted nor sent a line
        // twice.
        for (const QString& line : log.Messages())
            for (const char* doubt : {"not confirmed", "owed", "not all sent"})
                EXPECT_FALSE(line.contains(QLatin1String(doubt))) << where << ": " << line.toStdString() << "\n"
                                                                  << seen;
        for (const QByteArray& line : sinceTheStop)
            // Closing the source's link says ":SYST:LOC" once more.
            if (!line.contains('?') && line != ":SYST:LOC") {
                EXPECT_EQ(sinceTheStop.count(line), 1) << where << ": \"" << line.toStdString() << "\" went "
                                                       << sinceTheStop.count(line) << " times\n" << seen;
            }
    }
    if (!closes) {
        // The record says of each stop line what the log says.
        const QString fatesOf = QStringLiteral("Stop lines to the %1: ").arg(instrument_);
        const QStringList logged = log.Messages().filter(fatesOf);
        ASSERT_FALSE(logged.isEmpty()) << where << ": the log does not say what came of each stop line\n" << seen;
        const QString fates = logged.last().mid(logged.last().indexOf(fatesOf));
        if (fates.contains(QLatin1String("not confirmed")) || fates.contains(QLatin1String("sent again"))) {
            // The record names each line as the instrument was sent it, the
            // log by the driver's member; what came of each, in order, is
            // the same in both.
            const qsizetype at = answer.indexOf(fatesOf);
            ASSERT_GE(at, 0) << where << ": the record does not say what came of the stop lines; the log says \""
                             << fates.toStdString() << "\"\n" << seen;
            const qsizetype end = answer.indexOf(QLatin1String(". "), at);
            const QString recorded = answer.mid(at, end < 0 ? -1 : end - at);
            EXPECT_EQ(Outcomes(recorded), Outcomes(fates))
                << where << ": the record says \"" << recorded.toStdString() << "\", the log \"" << fates.toStdString()
                << "\"\n" << seen;
            for (const char* member : {"StopTest(", "Off(", "Voltage(", "SetCurrentProtection"})
                EXPECT_FALSE(recorded.contains(QLatin1String(member)))
                    << where << ": the record names a line by the driver's member: " << recorded.toStdString();
        } else
            EXPECT_FALSE(answer.contains(QLatin1String("did not get all its stop lines")))
                << where << ": the log says \"" << fates.toStdString() << "\"\n" << seen;
    }
    EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
}

std::vector<WrittenFirstCase> WrittenFirstCases()
{
    std::vector<WrittenFirstCase> cases;
    for (const char* type : {"AC VOLTAGE DIPS", "AC VOLTAGE VARIATIONS", "POWER MAGNETICS CONTINUOUS"})
        for (const Stopper stopper : {Stopper::Client, Stopper::Operator, Stopper::Quit, Stopper::Close})
            for (const Fault fault : {Fault::LosesReplies, Fault::LosesAWrite, Fault::LosesAReply, Fault::AnswersLate})
                cases.push_back({type, stopper, fault});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<WrittenFirstCase>& info)
{
    return TypeTestName(info.param.type) + "_" + StopperName(info.param.stopper) + "_" + FaultName(info.param.fault);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopLinesWrittenFirst, ::testing::ValuesIn(WrittenFirstCases()), CaseName);

// One instrument is lost for good as the program closes: the other, which
// answers, gets its safe lines (and the stop lines it has) confirmed within
// the close-down's limit, whatever the lost one's questions wait for.
struct HealthyCase {
    const char* type;
    Stopper stopper;
    // The instrument lost for good: "AC switch" or "AC source".
    const char* lost;
    // Lost in the run's next query, the close served while that query waits
    // for its answer, rather than in the delay.
    bool inItsQuery;
};

void PrintTo(const HealthyCase& c, std::ostream* out)
{
    *out << c.type << ", " << StopperName(c.stopper) << ", the " << c.lost << " lost for good"
         << (c.inItsQuery ? " in the run's query" : " in the delay");
}

// How long after the request the instrument that answers has its safe
// lines: the close's own work (up to two seconds on the sweep's clock), the
// first second of a read of the lost one and its own questions, not the
// lost one's reads, which take a read timeout each (the source's 3 s, the
// switch's 5 s) and are asked again up to the close-down's limit of 8 s.
constexpr qint64 kHealthyWithinMs = 3500;

class HealthyInstrumentInTheCloseDown : public SweepBench, public ::testing::WithParamInterface<HealthyCase> {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) { return lost_ && instrument == lostName_; });
    }
    void TearDown() override
    {
        clock.unanswered = nullptr;
        Instrument(lostName_).SetLineLog({});
        Instrument(lostName_).SetLinkDropped(false);
        testsupport::FailOnUnexpectedBoxes();
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    QString lostName_ = QStringLiteral("AC switch");
    std::atomic<bool> lost_{false};
};

// Whichever instrument is lost, and whether it was lost in the delay or
// while the run's query waited for it, the other's safe lines go while the
// lost one's reads wait.
TEST_P(HealthyInstrumentInTheCloseDown, ItsLinesAreConfirmedWhileTheOtherIsAsked)
{
    const HealthyCase c = GetParam();
    const QString type = QString::fromLatin1(c.type);
    const std::string where = testing::PrintToString(c);
    lostName_ = QString::fromLatin1(c.lost);
    const QString healthy = lostName_ == QLatin1String("AC switch") ? QStringLiteral("AC source")
                                                                    : QStringLiteral("AC switch");
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    acSource.Feed("CURR:PROT:STAT OFF\n");
    acSource.Feed("CURR:PROT:DELAY 1.5\n");
    transcript->Clear();

    Remotecontrol client;
    const testsupport::LoggedMessages log;
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    platform::Clock& programClock = platform::CurrentClock();
    qint64 requestedAt = -1;
    const auto close = [&] {
        requestedAt = programClock.NowMilliseconds();
        if (c.stopper == Stopper::Quit)
            client.Quit();
        else
            Pulse1->close();
    };
    const auto armed = std::make_shared<std::atomic<bool>>(false);
    Instrument(lostName_).SetLineLog([this, armed, close](bool sent, const QByteArray& line) {
        if (sent || !IsQuery(line) || !armed->exchange(false))
            return;
        Instrument(lostName_).SetLinkDropped(true);
        QTimer::singleShot(0, qApp, [this, close] {
            lost_ = true;
            close();
        });
    });
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (!RunGoingOn() || !qobject_cast<frmProgress*>(shown))
            return false;
        if (c.inItsQuery) {
            *armed = true;
            return true;
        }
        Instrument(lostName_).SetLinkDropped(true);
        lost_ = true;
        QTimer::singleShot(0, close);
        return true;
    });
    try {
        client.TestRun();
    } catch (const VbError&) {
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 30000)) << where;
    ASSERT_GE(requestedAt, 0) << where << ": the close never came";
    std::string seen = log.Messages().join('\n').toStdString() + "\n";
    for (const QString& name : {QStringLiteral("AC source"), QStringLiteral("AC switch")})
        for (const sim::SimInstrument::Stamped& got : Instrument(name).TimedReceived())
            if (got.at >= requestedAt)
                seen += "+" + std::to_string(got.at - requestedAt) + " ms " + name.toStdString() + ": "
                    + got.line.toStdString() + "\n";

    // The healthy instrument's safe lines are confirmed, and reached it
    // within the limit counted from the request.
    const QList<QByteArray> safeLines = healthy == QLatin1String("AC source")
        ? QList<QByteArray>{":SYST:LOC"}
        : QList<QByteArray>{":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"};
    for (const QByteArray& line : safeLines) {
        const QString confirmed =
            QStringLiteral("Close-down: safe line \"%1\" sent to the %2").arg(QString::fromLatin1(line), healthy);
        EXPECT_TRUE(log.Messages().contains(confirmed)) << where << ": the log does not say \"" << confirmed.toStdString()
                                                        << "\"\n" << seen;
        qint64 at = -1;
        for (const sim::SimInstrument::Stamped& got : Instrument(healthy).TimedReceived())
            if (got.at >= requestedAt && got.line == line && at < 0)
                at = got.at;
        ASSERT_GE(at, 0) << where << ": the " << healthy.toStdString() << " never got \"" << line.toStdString()
                         << "\"\n" << seen;
        EXPECT_LT(at - requestedAt, kHealthyWithinMs) << where << ": \"" << line.toStdString() << "\" reached the "
                                                       << healthy.toStdString() << " " << at - requestedAt
                                                       << " ms after the request\n" << seen;
    }
    // Its own stop lines, where it had some, are confirmed too.
    if (DrivingInstrument(type) == healthy) {
        EXPECT_TRUE(log.Messages().filter(QStringLiteral("not confirmed by the %1").arg(healthy)).isEmpty())
            << where << "\n" << seen;
    }
}

const HealthyCase kHealthyCases[] = {
    {"AC VOLTAGE DIPS", Stopper::Quit, "AC switch", true},
    {"AC VOLTAGE DIPS", Stopper::Close, "AC switch", true},
    {"AC VOLTAGE DIPS", Stopper::Quit, "AC switch", false},
    {"AC VOLTAGE VARIATIONS", Stopper::Quit, "AC source", true},
    {"AC VOLTAGE VARIATIONS", Stopper::Close, "AC source", false},
    {"AC VOLTAGE VARIATIONS", Stopper::Quit, "AC switch", false},
    {"POWER MAGNETICS CONTINUOUS", Stopper::Close, "AC switch", false},
    {"POWER MAGNETICS CONTINUOUS", Stopper::Quit, "AC source", true},
};

std::string HealthyCaseName(const ::testing::TestParamInfo<HealthyCase>& info)
{
    return TypeTestName(info.param.type) + "_" + StopperName(info.param.stopper) + "_"
        + (QString::fromLatin1(info.param.lost) == QLatin1String("AC switch") ? "SwitchLost" : "SourceLost")
        + (info.param.inItsQuery ? "_InItsQuery" : "_InTheDelay");
}

INSTANTIATE_TEST_SUITE_P(Closing, HealthyInstrumentInTheCloseDown, ::testing::ValuesIn(kHealthyCases),
                         HealthyCaseName);

} // namespace
