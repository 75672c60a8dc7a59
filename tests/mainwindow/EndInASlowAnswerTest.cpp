#include "ClientOnTheSweepBench.h"
#include "InstrumentFreeze.h"
#include "tests/support/LoggedMessages.h"

#include "platform/ui/Dialogs.h"

#include <QDBusPendingCall>
#include <QTimer>
#include <QtTest/QTest>
#include <optional>
#include <ostream>

// A client ends a run while the program waits for an instrument that has
// stopped answering, at real latency: no read is waited out at once. The
// end is served while the read waits, not once the query has been sent
// again and read out three times: the query that hung is not sent again,
// and the start call is answered within the stop's own reads.
namespace {

using namespace sweeptest;

enum class End { TestStop, Quit, OperatorsStop };

struct EndCase {
    End end;
    const char* type;
    // The instrument that freezes at the last question of the type's step:
    // one the stop's lines go to (they are sent while its wait goes on), or
    // one they do not (the run's end alone ends its wait).
    const char* instrument;
    // Its read timeout in the run.
    int readTimeoutMs;
};

const char* EndName(End end)
{
    switch (end) {
    case End::TestStop: return "TestStop";
    case End::Quit: return "Quit";
    case End::OperatorsStop: return "OperatorsStop";
    }
    return "";
}

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << EndName(c.end) << " while the " << c.instrument << " does not answer (" << c.type << ")";
}

// The lines without each run of `run` among them (the error queries between
// its lines aside).
QList<QByteArray> WithoutRunsOf(QList<QByteArray> lines, const QList<QByteArray>& run)
{
    for (qsizetype at = run.isEmpty() ? -1 : StopAt(lines, run); at >= 0; at = StopAt(lines, run))
        for (qsizetype i = at, removed = 0; removed < run.size();) {
            if (IsErrorQuery(lines.at(i))) {
                ++i;
                continue;
            }
            lines.removeAt(i);
            ++removed;
        }
    return lines;
}

class EndInASlowAnswer : public ClientOnTheSweepBench, public ::testing::WithParamInterface<EndCase> {
protected:
    // The operator's clean run asks its own questions, taken as closed;
    // from the client's run on no box may show but the coil's switch
    // position, the run's own question.
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            if (watching_ && !box.prompt.contains(QLatin1String("Switch Position")))
                boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
        });
    }
    void WatchBoxes() { watching_ = true; }
    void TearDown() override
    {
        freeze_.Release();
        ClientOnTheSweepBench::TearDown();
    }

    InstrumentFreeze freeze_{*this};
    bool watching_ = false;
    QStringList boxes;
};

TEST_P(EndInASlowAnswer, IsServedInTheWaitAndTheHungQueryIsNotSentAgain)
{
    const EndCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString instrument = QString::fromLatin1(c.instrument);
    const int lastQuery = LastQueryOfACleanRun(QString::fromLatin1(c.type), instrument);
    if (lastQuery == 0)
        return;
    sim::SimInstrument& frozen = Instrument(instrument);
    WatchBoxes();

    remotetest::Client client(QStringLiteral("client"));
    remotetest::Client ender(QStringLiteral("ender"));
    ASSERT_EQ(client.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(client.Set(QStringLiteral("ReportName"), HomeFile(QStringLiteral("client.rpf"))).type(),
              QDBusMessage::ReplyMessage);
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);
    // Every read of the frozen instrument runs its whole timeout.
    looking.unanswered = nullptr;
    const testsupport::LoggedMessages log;

    std::optional<QDBusPendingCall> endCall;
    std::optional<remotetest::AnswerOnItsThread> endAnswer;
    qint64 endAskedAt = -1;
    if (c.end == End::OperatorsStop) {
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // "Test stopped by User"
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo); // "Has the EUT Failed?"
    }
    // The end is asked at the program's first wait once the instrument has
    // hung: the wait for its answer. It reaches the program as any client's
    // call, or as the operator's click, served when the program serves its
    // events.
    looking.look = [&](bool) {
        if (!freeze_.Frozen() || endAskedAt >= 0)
            return;
        endAskedAt = platform::CurrentClock().NowMilliseconds();
        if (c.end == End::OperatorsStop) {
            QTimer::singleShot(0, [] { cmdStopButton_Click(); });
            return;
        }
        endCall = ender.AsyncCall(QString::fromLatin1(EndName(c.end)));
        endAnswer.emplace(*endCall);
    };
    const qsizetype receivedBefore = frozen.Received().size();
    transcript->Clear();
    freeze_.AtLine(frozen, lastQuery);
    const QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
    remotetest::AnswerOnItsThread runAnswer(run);
    // The watcher's thread notes when the answer came, after the call's own
    // state says it is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runAnswer.WaitFor(0); }, 60000)) << where;
    ASSERT_GE(endAskedAt, 0) << where << ": the " << c.instrument << " never hung";
    if (endCall) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return endCall->isFinished() && (!endAnswer || endAnswer->WaitFor(0)); }, 60000))
            << where;
    }
    looking.look = nullptr;

    const QString answer = run.isError() ? run.error().message() : QStringLiteral("success");
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: "))) << where << ": " << answer.toStdString();
    // The stop reads at most once at the hung instrument (its first stop
    // line's error query) before the start call has its answer; a close's
    // stop lines await no reply.
    const qint64 runAnsweredAfter = runAnswer.AnsweredAt() - endAskedAt;
    EXPECT_LT(runAnsweredAfter, 2 * c.readTimeoutMs)
        << where << ": the start call was answered " << runAnsweredAfter << " ms after the end was asked";
    // TestStop is answered within one read of the request: the stop lines'
    // questions to the hung instrument go on after.
    if (c.end == End::TestStop) {
        const qint64 stopAnsweredAfter = endAnswer->AnsweredAt() - endAskedAt;
        EXPECT_LT(stopAnsweredAfter, c.readTimeoutMs)
            << where << ": TestStop was answered " << stopAnsweredAfter << " ms after it was asked";
        EXPECT_FALSE(endCall->isError()) << where << ": " << endCall->error().message().toStdString();
    }
    // Quit is answered once the close is made, within one read of the
    // request: the close-down's questions to the hung instrument come
    // after, and the log says what came of them.
    if (c.end == End::Quit) {
        const qint64 quitAnsweredAfter = endAnswer->AnsweredAt() - endAskedAt;
        EXPECT_LT(quitAnsweredAfter, c.readTimeoutMs)
            << where << ": Quit was answered " << quitAnsweredAfter << " ms after it was asked";
        EXPECT_FALSE(endCall->isError()) << where << ": " << endCall->error().message().toStdString();
    }

    // The query that hung went once: the stop's lines follow it at once.
    const QList<QByteArray> got = frozen.Received().mid(receivedBefore);
    const QByteArray hung = got.value(lastQuery - 1);
    const QList<QByteArray> after = got.mid(lastQuery);
    EXPECT_NE(after.value(0), hung) << where << ": \"" << hung.toStdString() << "\" was sent again\n"
                                    << TrafficText(TrafficOf(*transcript));
    EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
    // Nothing of the stopped run asks the hung query again, before or
    // after the instrument's return, but the stop lines that ask it too.
    const QList<QByteArray> stopLines = LinesOf(StopLinesOf(QString::fromLatin1(c.type), true), instrument);
    // Owed, the protection's lines go without its read-back.
    QList<QByteArray> withoutProtectionRead;
    for (const QByteArray& line : stopLines)
        if (!(PutsProtectionBack(line) && IsQuery(line)))
            withoutProtectionRead << line;
    // Paid one by one once the instrument is back, the off line is followed
    // by its own read of the output.
    QList<QByteArray> paidOneByOne;
    for (const QByteArray& line : withoutProtectionRead)
        if (line != ":OUTP?") {
            paidOneByOne << line;
            if (line == ":OUTP 0")
                paidOneByOne << ":OUTP?";
        }
    const auto neverAskedAgain = [&] {
        const QList<QByteArray> later = WithoutRunsOf(
            WithoutRunsOf(WithoutRunsOf(WithoutRunsOf(frozen.Received().mid(receivedBefore + lastQuery), stopLines),
                                        WithoutReadBack(stopLines)),
                          withoutProtectionRead),
            paidOneByOne);
        EXPECT_FALSE(later.contains(hung)) << where << ": \"" << hung.toStdString() << "\" was sent again\n"
                                           << TrafficText(TrafficOf(*transcript));
    };
    // The stop's lines go to the other instrument: only the run's end ends
    // the wait.
    if (stopLines.isEmpty()) {
        neverAskedAgain();
        return;
    }
    EXPECT_FALSE(after.isEmpty()) << where << ": no stop line reached the " << c.instrument;

    EXPECT_FALSE(log.Messages().filter(QStringLiteral("not confirmed")).isEmpty())
        << where << ": the log does not say the stop lines were not confirmed\n"
        << log.Messages().join('\n').toStdString();
    if (c.end == End::Quit) {
        neverAskedAgain();
        return;
    }
    // While no run goes on, the hung instrument is asked again for what it
    // owes. That question's wait serves the program's events too: a client
    // that calls in meanwhile is answered within the wait, not once its
    // read has run out.
    {
        remotetest::Client newcomer(QStringLiteral("newcomer"));
        sim::PtyLink& frozenLink = instrument == QLatin1String("AC switch") ? switchLink : sourceLink;
        const qsizetype beforeTheQuestion = frozen.Received().size();
        std::optional<QDBusPendingCall> call;
        std::optional<remotetest::AnswerOnItsThread> callAnswer;
        qint64 calledAt = -1;
        looking.look = [&](bool) {
            if (calledAt >= 0 || !frozenLink.WaitForInputTaken(5000)
                || !frozen.Received().mid(beforeTheQuestion).contains(":SYST:ERR?"))
                return;
            calledAt = platform::CurrentClock().NowMilliseconds();
            call = newcomer.AsyncCall(QStringLiteral("IsLoaded"));
            callAnswer.emplace(*call);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return callAnswer && callAnswer->AnsweredAt() >= 0; }, 30000))
            << where << ": the " << c.instrument << " was never asked again, or the call never answered";
        looking.look = nullptr;
        // The question is the error query, read for 3 s on both instruments.
        EXPECT_LT(callAnswer->AnsweredAt() - calledAt, 3000)
            << where << ": the call was answered " << callAnswer->AnsweredAt() - calledAt
            << " ms after it came, once the question's read had run out";
        EXPECT_FALSE(call->isError()) << where << ": " << call->error().message().toStdString();
    }
    // Once it answers again, the instrument gets its stop lines again, and
    // confirms them.
    const qsizetype atRelease = frozen.Received().size();
    freeze_.Release();
    const QByteArray firstStopLine = after.value(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frozen.Received().mid(atRelease).contains(firstStopLine); }, 20000))
        << where << ": \"" << firstStopLine.toStdString() << "\" never went again\n"
        << TrafficText(TrafficOf(*transcript));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !log.Messages().filter(QStringLiteral(" owed sent again, confirmed")).isEmpty(); }, 20000))
        << where << "\n" << log.Messages().join('\n').toStdString();
    neverAskedAgain();
}

const EndCase kEndCases[] = {
    {End::TestStop, "AC VOLTAGE DIPS", "AC switch", 3000},
    {End::Quit, "AC VOLTAGE DIPS", "AC switch", 3000},
    {End::OperatorsStop, "AC VOLTAGE DIPS", "AC switch", 3000},
    {End::TestStop, "POWER MAGNETICS CONTINUOUS", "AC source", 5000},
    {End::TestStop, "AC VOLTAGE DIPS", "AC source", 5000},
};

std::string EndCaseName(const ::testing::TestParamInfo<EndCase>& info)
{
    const char* instrument = info.param.instrument;
    const bool driving = DrivingInstrument(QString::fromLatin1(info.param.type)) == QLatin1String(instrument);
    return TypeTestName(info.param.type) + (driving ? "" : "_" + TypeTestName(instrument)) + "_"
        + EndName(info.param.end);
}

INSTANTIATE_TEST_SUITE_P(SlowAnswers, EndInASlowAnswer, ::testing::ValuesIn(kEndCases), EndCaseName);

} // namespace
