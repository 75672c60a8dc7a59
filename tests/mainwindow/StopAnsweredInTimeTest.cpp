#include "ClientOnTheSweepBench.h"
#include "OnShown.h"
#include "tests/support/LoggedMessages.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/base/frmProgress.h"
#include "vantor/model/CTime.h"
#include "vantor/model/RunOutcome.h"

#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>
#include <QtTest/QTest>
#include <optional>
#include <ostream>
#include <random>

// A client's TestStop is answered, and the operator's Stop shows the
// operator that the test stopped, within one read of the request, at real
// latency, whatever the stop lines' confirmations, the source's read-backs
// and the resends wait for: they go on after the answer (under the notice),
// and the log says what came of them. A client reading the run's state
// after that answer reads it stopped.
namespace {

using namespace sweeptest;

// What the source does from the stop's request on.
enum class Source {
    // It loses everything it is sent for longer than the stop line's
    // question, then answers again.
    LostThenBack,
    // It answers every query, each reply 300-900 ms late.
    EveryReplyLate,
};

// Who stops the run.
enum class Stopper { Client, Operator };

struct StopCase {
    const char* type;
    Source source;
    Stopper who;
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.type << (c.who == Stopper::Client ? ", TestStop" : ", the operator's Stop") << " in the delay, the AC source "
         << (c.source == Source::LostThenBack ? "lost for 4 s from the request" : "answering every reply 300-900 ms late");
}

// When the lost source answers again, from the request on.
constexpr qint64 kBackAfterMs = 4000;

class StopAnsweredInTime : public ClientOnTheSweepBench, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        // The operator's questions are answered as Escape would: the
        // notice's OK, and No, the EUT has not failed.
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            if (box.prompt == QLatin1String("Test stopped by User")) {
                noticeAnswered = true;
                return;
            }
            if (box.prompt == QLatin1String("Has the EUT Failed?") && noticeAnswered) {
                eutAsked = true;
                return;
            }
            if (!box.prompt.contains(QLatin1String("Switch Position")))
                boxes << box.title + QStringLiteral(": ") + box.prompt.left(80);
        });
    }
    void TearDown() override
    {
        looking.look = nullptr;
        looking.holdEvents = nullptr;
        acSource.SetLinkDropped(false);
        acSource.SetNextReplyDelays({});
        acSource.SetReplyDelay(0);
        ClientOnTheSweepBench::TearDown();
    }

    QStringList boxes;
    bool noticeAnswered = false;
    bool eutAsked = false;
};

TEST_P(StopAnsweredInTime, WhateverItsConfirmationsWaitFor)
{
    const StopCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    ChooseSmallTest(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    // The protection as the run finds it, and as its stop leaves it.
    acSource.Feed("CURR:PROT:STAT OFF\n");
    acSource.Feed("CURR:PROT:DELAY 1.5\n");

    remotetest::Client client(QStringLiteral("client"));
    remotetest::Client stopper(QStringLiteral("stopper"));
    // A third client reads the run's state while the stop lines wait.
    remotetest::Client reader(QStringLiteral("reader"));
    // Its first call admits it, so that later reads are answered without
    // the window.
    reader.Get(QStringLiteral("TestState"));
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    // Every read runs its time: no read is waited out at once.
    looking.unanswered = nullptr;
    const testsupport::LoggedMessages log;
    const auto outcomeLogged = [&log] {
        return !log.Messages().filter(QStringLiteral("Stop lines to the AC source: ")).isEmpty();
    };
    platform::Clock& programClock = platform::CurrentClock();

    std::optional<QDBusPendingCall> stopCall;
    std::optional<remotetest::AnswerOnItsThread> stopAnswer;
    qint64 askedAt = -1;
    qsizetype sourceFrom = 0;
    bool lost = false;
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (askedAt >= 0 || CurrentRunPhase() != RunPhase::UnderWay || !qobject_cast<frmProgress*>(shown))
            return false;
        sourceFrom = acSource.Received().size();
        if (c.source == Source::LostThenBack) {
            acSource.SetLinkDropped(true);
            lost = true;
        } else {
            std::mt19937 random(20240611);
            std::uniform_int_distribution<int> late(300, 900);
            QList<int> delays;
            for (int i = 0; i < 200; ++i)
                delays << late(random);
            acSource.SetReplyDelay(600);
            acSource.SetNextReplyDelays(delays);
        }
        askedAt = programClock.NowMilliseconds();
        if (c.who == Stopper::Client) {
            stopCall = stopper.AsyncCall(QStringLiteral("TestStop"));
            stopAnswer.emplace(*stopCall);
        } else {
            QTimer::singleShot(0, [] { cmdStopButton_Click(); });
        }
        return true;
    });
    // The delay lasts until the stop the test sent in it has reached the run.
    looking.holdEvents = [&] { return askedAt >= 0 && !CurrentRunOutcome().stoppedBy; };
    // The run's state as a client reads it once the stop was answered, while
    // its stop lines still wait for the source.
    std::optional<QString> stateOnceAnswered;
    // How many lines the log held when the operator's notice showed; -1
    // before it showed.
    qsizetype noticeShownAfter = -1;
    looking.look = [&](bool) {
        if (noticeShownAfter < 0 && ui::WaitingBox().endsWith(QLatin1String("Test stopped by User")))
            noticeShownAfter = log.Messages().size();
        if (lost && programClock.NowMilliseconds() >= askedAt + kBackAfterMs) {
            acSource.SetLinkDropped(false);
            lost = false;
        }
        const bool answered = c.who == Stopper::Client ? stopAnswer && stopAnswer->WaitFor(0) : noticeShownAfter >= 0;
        if (stateOnceAnswered || !answered || outcomeLogged())
            return;
        const QDBusPendingCall read = reader.AsyncCall(
            QStringLiteral("Get"), {QStringLiteral("Vantor.Remotecontrol"), QStringLiteral("TestState")},
            QStringLiteral("org.freedesktop.DBus.Properties"));
        remotetest::AnswerOnItsThread readAnswer(read);
        // Read without the window, which waits on the source meanwhile.
        stateOnceAnswered = readAnswer.WaitFor(30000) && !read.isError()
                                ? read.reply().arguments().value(0).value<QDBusVariant>().variant().toString()
                                : QStringLiteral("no answer: ") + read.error().message();
    };
    transcript->Clear();
    const QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
    remotetest::AnswerOnItsThread runAnswer(run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runAnswer.WaitFor(0); }, 120000)) << where;
    ASSERT_GE(askedAt, 0) << where << ": the run never came to its delay";
    if (c.who == Stopper::Client) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopCall->isFinished() && stopAnswer->WaitFor(0); }, 60000)) << where;
    }

    const QString answer = run.isError() ? run.error().message() : QStringLiteral("success");
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step 1 of 2")))
        << where << ": " << answer.toStdString();
    if (c.who == Stopper::Client) {
        EXPECT_FALSE(stopCall->isError()) << where << ": " << stopCall->error().message().toStdString();
    }
    // The stop's caller is answered once its time, within one read of the
    // request, has passed, not when the stop lines' confirmations end: the
    // answer comes before the log says what came of them. Told by order, not
    // by the machine's speed.
    const QStringList said = log.Messages();
    const auto firstAt = [&said](const QString& text) {
        for (qsizetype i = 0; i < said.size(); ++i)
            if (said.at(i).contains(text))
                return i;
        return qsizetype(-1);
    };
    const qsizetype outcomeAt = firstAt(QStringLiteral("Stop lines to the AC source: "));
    ASSERT_GE(outcomeAt, 0) << where << ": the log does not say what came of the stop lines\n"
                            << said.join('\n').toStdString();
    if (c.who == Stopper::Client) {
        const qint64 stopAnsweredAfter = stopAnswer->AnsweredAt() - askedAt;
        const qsizetype answeredAt = firstAt(QStringLiteral("TestStop answered: the run is stopped"));
        EXPECT_GE(answeredAt, 0) << where << ": TestStop was answered only as its stop ended, " << stopAnsweredAfter
                                 << " ms after it was asked\n" << said.join('\n').toStdString();
        EXPECT_LT(answeredAt, outcomeAt) << where << ": TestStop was answered after its stop lines' outcome\n"
                                         << said.join('\n').toStdString();
        EXPECT_FALSE(noticeAnswered) << where << ": a client's stop told the operator";
    } else {
        EXPECT_GE(noticeShownAfter, 0) << where << ": the operator's notice did not show while the stop lines waited\n"
                                       << said.join('\n').toStdString();
        EXPECT_LE(noticeShownAfter, outcomeAt) << where << ": the operator's notice showed only after its stop lines' "
                                               << "outcome\n" << said.join('\n').toStdString();
        EXPECT_TRUE(noticeAnswered) << where << ": the operator was not told of the stop";
        EXPECT_TRUE(eutAsked) << where << ": the operator was not asked whether the EUT failed";
    }
    // What the client reads agrees with the answer: the run is stopped.
    EXPECT_EQ(stateOnceAnswered.value_or(QStringLiteral("not read before the stop lines ended")), "0") << where;

    if (c.source == Source::LostThenBack) {
        // Back, the source gets what it owes: its output ends off and its
        // protection as the run found it; the log says the owed lines went
        // again and were confirmed.
        const bool safe = QTest::qWaitFor(
            [&] {
                return !lost && !acSource.OutputOn() && !acSource.ProtectionOn()
                    && !log.Messages().filter(QStringLiteral(" owed sent again, confirmed")).isEmpty();
            },
            60000);
        EXPECT_TRUE(sourceLink.WaitForInputTaken(10000)) << where;
        const std::string seen = TrafficText(TrafficOf(*transcript)) + "\n" + log.Messages().join('\n').toStdString();
        EXPECT_TRUE(safe) << where << ": the source did not end safe once back\n" << seen;
        EXPECT_DOUBLE_EQ(acSource.ProtectionDelay(), 1.5) << where << "\n" << seen;
        EXPECT_FALSE(log.Messages().filter(QStringLiteral("Stop lines to the AC source: ")).isEmpty())
            << where << ": the log does not say what came of the stop lines\n" << seen;
    } else {
        EXPECT_TRUE(sourceLink.WaitForInputTaken(10000)) << where;
        const std::string seen = "answer: " + answer.toStdString() + "\n" + TrafficText(TrafficOf(*transcript)) + "\n"
            + log.Messages().join('\n').toStdString();
        // Nothing was lost: no line is doubted, none goes twice.
        for (const QString& line : log.Messages())
            for (const char* doubt : {"not confirmed", "owed", "not all sent", "Communications Error"})
                EXPECT_FALSE(line.contains(QLatin1String(doubt))) << where << ": " << line.toStdString() << "\n"
                                                                  << seen;
        EXPECT_FALSE(answer.contains(QLatin1String("not confirmed"))) << where << "\n" << seen;
        const QList<QByteArray> got = acSource.Received().mid(sourceFrom);
        EXPECT_TRUE(got.contains(":OUTP 0")) << where << "\n" << seen;
        for (const QByteArray& line : got)
            if (!line.contains('?')) {
                EXPECT_EQ(got.count(line), 1) << where << ": \"" << line.toStdString() << "\" went "
                                              << got.count(line) << " times\n"
                                              << seen;
            }
        EXPECT_FALSE(acSource.OutputOn()) << where << "\n" << seen;
        EXPECT_FALSE(acSource.ProtectionOn()) << where << "\n" << seen;
    }
    EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
}

const StopCase kStopCases[] = {
    {"POWER MAGNETICS CONTINUOUS", Source::LostThenBack, Stopper::Client},
    {"POWER MAGNETICS CONTINUOUS", Source::EveryReplyLate, Stopper::Client},
    {"AC VOLTAGE VARIATIONS", Source::LostThenBack, Stopper::Client},
    {"POWER MAGNETICS CONTINUOUS", Source::LostThenBack, Stopper::Operator},
    {"POWER MAGNETICS CONTINUOUS", Source::EveryReplyLate, Stopper::Operator},
    {"AC VOLTAGE VARIATIONS", Source::LostThenBack, Stopper::Operator},
};

std::string StopCaseName(const ::testing::TestParamInfo<StopCase>& info)
{
    return std::string(info.param.who == Stopper::Operator ? "OperatorsStop_" : "") + TypeTestName(info.param.type) + "_"
        + (info.param.source == Source::LostThenBack ? "SourceLostThenBack" : "EveryReplyLate");
}

INSTANTIATE_TEST_SUITE_P(StopsOfAClient, StopAnsweredInTime, ::testing::ValuesIn(kStopCases), StopCaseName);

} // namespace
