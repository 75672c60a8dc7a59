#include "OnShown.h"
#include "SweepTraffic.h"
#include "tests/support/LoggedMessages.h"

#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/frmProgress.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/shell/SystemSignals.h"

#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>
#include <unistd.h>

// A hung serial instrument loses what it is sent while it hangs. The stop
// lines written to it then count only once it has answered after them; until
// then they are owed, and go out again once it answers: after a stop, at
// the next start, or from the close-down within its limit.
namespace {

using namespace sweeptest;

enum class Origin { Client, Quit, Close, Signal };

const char* OriginName(Origin origin)
{
    switch (origin) {
    case Origin::Client: return "TestStop";
    case Origin::Quit: return "Quit";
    case Origin::Close: return "Close";
    case Origin::Signal: return "Signal";
    }
    return "";
}

// When the lost instrument answers again: as soon as the log says how its
// stop lines went out (0), at the first read on it from that many
// milliseconds of the program's clock after the stop or close was asked
// for, or never (-1).
constexpr int kBackOnceLogged = 0;
constexpr int kLostForGood = -1;

struct LostCase {
    const char* type;
    Origin origin;
    int backAfterMs = kBackOnceLogged;
    // The lost instrument's read timeout as the stop comes (0: the run's).
    int readTimeoutMs = 0;
    // Lost at the run's next query after the delay, the stop served while
    // that query waits for its answer, rather than in the delay.
    bool inItsQuery = false;
};

void PrintTo(const LostCase& c, std::ostream* out)
{
    *out << c.type << ", the driving instrument lost in the delay, stopped by " << OriginName(c.origin);
    if (c.backAfterMs > 0)
        *out << ", back " << c.backAfterMs << " ms into the close-down";
    if (c.backAfterMs == kLostForGood)
        *out << ", lost for good";
    if (c.readTimeoutMs > 0)
        *out << ", its reads timing out after " << c.readTimeoutMs << " ms";
    if (c.inItsQuery)
        *out << ", lost in the run's query";
}

// How long the close-down of a close or a Quit may ask a lost instrument
// for what it owes, from the request on; past it, nothing is asked.
constexpr qint64 kCloseDownLimitMs = 8000;
// The close-down's own work after its questions (the source's last line,
// the links closed), on the sweep's clock.
constexpr qint64 kCloseDownWorkMs = 500;

class LostInTheStopLines : public SweepBench, public ::testing::WithParamInterface<LostCase> {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        // While lost, every read on the instrument's link is waited out at
        // once on the program's clock; `atRead` acts at each.
        WaitOutReadsOf([this](const QString& instrument) {
            if (!lost_ || instrument != instrument_)
                return false;
            ++readsWaitedOut_;
            if (atRead_)
                atRead_();
            return true;
        });
    }
    void TearDown() override
    {
        clock.unanswered = nullptr;
        atRead_ = nullptr;
        Instrument(instrument_).SetLinkDropped(false);
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
        ui::SetNoOneToAnswer(false);
        ClosingForTheSystem = false;
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    void Lose()
    {
        Instrument(instrument_).SetLinkDropped(true);
        lost_ = true;
    }
    void Regain()
    {
        if (!lost_)
            return;
        lost_ = false;
        Instrument(instrument_).SetLinkDropped(false);
        linesAtRegain_ = LinesOf(TrafficOf(*transcript), instrument_).size();
    }

    // The small test of `type`, its steps short and 600 ms apart, and the
    // stop lines of its driving instrument as a sound bench gets them, the
    // protection aside (a power-magnetics run puts back what it found:
    // judged by the state).
    QList<QByteArray> ChooseTheRun(const QString& type)
    {
        instrument_ = DrivingInstrument(type);
        ChooseSmallTest(type);
        if (HasFatalFailure())
            return {};
        TestTiming->SetTestDuration(2);
        TestTiming->SetStepDelayMode(0);
        TestTiming->SetStepDelay(600);
        TestChanged = false;
        QList<QByteArray> stopLines;
        for (const Sent& one : StopLinesOnASoundBench(false))
            if (one.instrument == instrument_ && !PutsProtectionBack(one.line))
                stopLines << one.line;
        return stopLines;
    }

    QString instrument_ = QStringLiteral("AC source");
    bool lost_ = false;
    qsizetype linesAtRegain_ = -1;
    int readsWaitedOut_ = 0;
    std::function<void()> atRead_;
};

TEST_P(LostInTheStopLines, TheyAreOwedUntilItAnswersAndThenGoOutAgain)
{
    const LostCase c = GetParam();
    const QString type = QString::fromLatin1(c.type);
    const std::string where = testing::PrintToString(c);
    const QList<QByteArray> stopLines = ChooseTheRun(type);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(stopLines.isEmpty()) << where;
    acSource.SetModel(acSource.CurrentModel());
    acSource.Feed("CURR:PROT:STAT OFF\n");
    acSource.Feed("CURR:PROT:DELAY 1.5\n");
    transcript->Clear();

    const bool closes = c.origin != Origin::Client;
    Remotecontrol client;
    const testsupport::LoggedMessages log;
    QStringList boxes;
    ui::TestResponder::Instance().Clear();
    // The coil's switch position is the run's own question; no other box
    // may show.
    ui::TestResponder::Instance().SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        if (!box.prompt.contains(QLatin1String("Switch Position")))
            boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
    });
    platform::Clock& programClock = platform::CurrentClock();
    qint64 stoppedAt = -1;
    const auto end = [&] {
        stoppedAt = programClock.NowMilliseconds();
        switch (c.origin) {
        case Origin::Client:
            client.TestStop();
            break;
        case Origin::Quit:
            client.Quit();
            break;
        case Origin::Close:
            Pulse1->close();
            break;
        case Origin::Signal:
            ClosingForTheSystem = true;
            ui::SetNoOneToAnswer(true);
            Pulse1->close();
            break;
        }
    };
    // A close sends its stop lines awaiting no reply; the instrument, lost
    // as they went out, is back for the close-down once the first query
    // after them has gone unanswered: it answers the close-down's next one.
    // A close's stop lines await no reply: the first question to the lost
    // instrument after the stop is the close-down's; its time limit runs
    // from the request.
    qint64 closeDownAskedAt = -1;
    if (c.backAfterMs != kBackOnceLogged)
        atRead_ = [&] {
            const qint64 now = programClock.NowMilliseconds();
            if (stoppedAt < 0)
                return;
            if (closeDownAskedAt < 0)
                closeDownAskedAt = now;
            // The query this read waits for went out while it was lost.
            else if (c.backAfterMs > 0 && now >= stoppedAt + c.backAfterMs)
                Regain();
        };
    else if (closes && c.backAfterMs == kBackOnceLogged)
        atRead_ = [&] {
            const QStringList logged = log.Messages();
            if (std::any_of(logged.cbegin(), logged.cend(), [&](const QString& line) {
                    return line.startsWith(QStringLiteral("Stop lines: sent to the ") + instrument_)
                        || line.startsWith(QStringLiteral("Stop lines: written to the ") + instrument_)
                        || line.startsWith(QStringLiteral("Stop lines: not confirmed by the ") + instrument_);
                }))
                QTimer::singleShot(0, [this] { Regain(); });
        };
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (!RunGoingOn() || !qobject_cast<frmProgress*>(shown))
            return false;
        if (c.readTimeoutMs > 0) {
            const auto driver = instrument_ == QLatin1String("AC switch") ? Communications->mAcSwitch()
                                                                         : Communications->mACSource();
            automation::CallByName(driver.get(), QStringLiteral("ACSetTimeout"), automation::CallType::Method,
                                   {c.readTimeoutMs});
        }
        Lose();
        QTimer::singleShot(0, end);
        return true;
    });
    QString answer = QStringLiteral("success");
    try {
        client.TestRun();
    } catch (const VbError& error) {
        answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    }
    const qint64 answeredAt = programClock.NowMilliseconds();
    const int readsBeforeTheAnswer = readsWaitedOut_;
    ASSERT_GE(stoppedAt, 0) << where << ": the run never came to its delay";
    // The start call is told at once how the run ended: before the
    // instrument answers again, within the read timeouts of one exchange.
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: "))) << where << ": "
                                                                                     << answer.toStdString();
    // A stop waits one read's timeout (the switch's 5 s at most) for the
    // instrument's answer after its first line; while the program ends, the
    // stop lines await no reply before the record is written and the call
    // answered.
    if (closes) {
        EXPECT_EQ(readsBeforeTheAnswer, 0) << where << ": the start call waited on the lost instrument";
        // The record, written before the close-down asks, says what the log
        // says then.
        EXPECT_TRUE(answer.contains(QStringLiteral("Stop lines: written to the %1, not yet confirmed.").arg(instrument_)))
            << where << ": " << answer.toStdString();
    } else {
        EXPECT_LE(answeredAt - stoppedAt, 7000)
            << where << ": the start call waited on the lost instrument (" << readsBeforeTheAnswer << " reads)";
    }
    if (!closes) {
        EXPECT_TRUE(lost_) << where << ": the instrument came back before the start call was answered";
        EXPECT_TRUE(answer.contains(QStringLiteral("The %1 did not get all its stop lines. Not confirmed").arg(instrument_)))
            << where << ": " << answer.toStdString();
        EXPECT_TRUE(log.Messages().contains(QStringLiteral("Stop lines: not all sent to the ") + instrument_))
            << where << "\n" << log.Messages().join('\n').toStdString();
        // The answer names each stop line and what came of it.
        const qsizetype fates = answer.indexOf(QStringLiteral("Stop lines to the %1: ").arg(instrument_));
        EXPECT_GE(fates, 0) << where << ": " << answer.toStdString();
        EXPECT_TRUE(fates >= 0 && answer.mid(fates).contains(QLatin1String(" not confirmed")))
            << where << ": " << answer.toStdString();
        Regain();
    }
    if (c.backAfterMs == kLostForGood) {
        // Lost for good: the close-down gives up at its limit, and says
        // what the instrument never got.
        ASSERT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 20000)) << where;
        const qint64 closedDownAt = programClock.NowMilliseconds();
        ASSERT_GE(closeDownAskedAt, 0) << where << ": the close-down never asked the lost instrument";
        EXPECT_LE(closedDownAt - stoppedAt, kCloseDownLimitMs + kCloseDownWorkMs)
            << where << ": the close-down asked the lost instrument past its limit";
        const QStringList logged = log.Messages();
        EXPECT_TRUE(std::any_of(logged.cbegin(), logged.cend(), [&](const QString& line) {
            // A source whose link is open gets them written once more, unconfirmed,
            // before its link closes; the log says which.
            return line.startsWith(QStringLiteral("Close-down: not confirmed by the %1, ").arg(instrument_));
        })) << where << "\n" << logged.join('\n').toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
        return;
    }
    // Once it answers again, the instrument gets its stop lines, in order.
    const bool arrived = QTest::qWaitFor(
        [&] {
            // The close-down does not read the source's output back.
            return linesAtRegain_ >= 0
                && StopAt(LinesOf(TrafficOf(*transcript), instrument_).mid(linesAtRegain_),
                          closes ? WithoutReadBack(stopLines) : stopLines)
                >= 0;
        },
        20000);
    const std::string traffic = TrafficText(TrafficOf(*transcript));
    EXPECT_TRUE(arrived) << where << ": the " << instrument_.toStdString()
                         << " never got its stop lines once it answered again\n"
                         << traffic << "\n"
                         << log.Messages().join('\n').toStdString();
    if (closes) {
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 5000)) << where;
    }
    if (c.backAfterMs > 0) {
        EXPECT_LE(programClock.NowMilliseconds() - stoppedAt, kCloseDownLimitMs + kCloseDownWorkMs)
            << where << ": the close-down went on past its limit";
        for (const QString& line : log.Messages())
            EXPECT_FALSE(line.contains(QLatin1String("never sent again"))) << where << ": " << line.toStdString();
        // The close-down says what came of each stop line: written into the
        // loss, each went again once the instrument answered.
        if (closes) {
            const QStringList fates = log.Messages().filter(QStringLiteral("Close-down: the %1's stop lines: ").arg(instrument_));
            EXPECT_EQ(fates.size(), 1) << where << "\n" << log.Messages().join('\n').toStdString();
            for (const QString& fate : fates) {
                EXPECT_TRUE(fate.contains(QLatin1String("confirmed once sent again"))) << where << ": " << fate.toStdString();
                EXPECT_FALSE(fate.contains(QLatin1String("not confirmed"))) << where << ": " << fate.toStdString();
            }
        }
    }
    if (instrument_ == QLatin1String("AC source")) {
        EXPECT_FALSE(acSource.OutputOn()) << where << ": the source's output is on\n" << traffic;
    } else {
        EXPECT_FALSE(acSwitch.Busy()) << where << ": the switch still runs its events\n" << traffic;
    }
    if (IsPowerMagnetics(type)) {
        EXPECT_FALSE(acSource.ProtectionOn()) << where << ": the protection was not put back\n" << traffic;
        EXPECT_DOUBLE_EQ(acSource.ProtectionDelay(), 1.5) << where;
    }
    // Nothing of the run after the stop lines but their error queries.
    if (linesAtRegain_ >= 0) {
        for (const QByteArray& one : LinesOf(TrafficOf(*transcript), instrument_).mid(linesAtRegain_))
            EXPECT_TRUE(IsErrorQuery(one) || stopLines.contains(one) || PutsProtectionBack(one) || one == ":OUTP?"
                        || (closes && (one == ":PHASE:ENABLE ALLPH" || one == ":OUTPUT:POWER ACSOURCE" || one == ":SYST:LOC")))
                << where << ": \"" << one.toStdString() << "\" after the instrument answered again\n"
                << traffic;
    }
    const QStringList logged = log.Messages();
    EXPECT_TRUE(std::any_of(logged.cbegin(), logged.cend(),
                            [](const QString& line) { return line.contains(QLatin1String("not confirmed")); }))
        << where << ": the log does not say the lines were not confirmed\n"
        << logged.join('\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
}

std::vector<LostCase> LostCases()
{
    std::vector<LostCase> cases;
    for (const char* type : kShippedTypes)
        for (const Origin origin : {Origin::Client, Origin::Quit, Origin::Close, Origin::Signal})
            cases.push_back({type, origin});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<LostCase>& info)
{
    return TypeTestName(info.param.type) + "_" + OriginName(info.param.origin);
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, LostInTheStopLines, ::testing::ValuesIn(LostCases()), CaseName);

// The instrument answers again late in the close-down's limit: it is asked
// often enough there to get its stop lines, and one lost for good is asked
// nothing past the limit.
const LostCase kBackLateCases[] = {
    {"DC VOLTAGE VARIATIONS", Origin::Close, 6500},
    {"DC VOLTAGE VARIATIONS", Origin::Quit, 7000},
    {"AC VOLTAGE DIPS", Origin::Close, 7000},
    {"AC VOLTAGE DIPS", Origin::Quit, 6500},
    {"POWER MAGNETICS CONTINUOUS", Origin::Signal, 4000},
    // A read as long as the limit must not be the close-down's only
    // question: the first one, which confirms the stop lines, is short too.
    {"AC VOLTAGE DIPS", Origin::Quit, 4000, 10000},
    {"AC VOLTAGE DIPS", Origin::Signal, 3000, 10000},
    {"DC VOLTAGE VARIATIONS", Origin::Close, 4000, 10000},
    {"DC VOLTAGE VARIATIONS", Origin::Quit, kLostForGood},
    {"AC VOLTAGE DIPS", Origin::Close, kLostForGood},
};

std::string BackLateCaseName(const ::testing::TestParamInfo<LostCase>& info)
{
    return CaseName(info) + (info.param.backAfterMs > 0 ? "_BackAfter" + std::to_string(info.param.backAfterMs) + "ms"
                                                        : std::string("_LostForGood"))
        + (info.param.readTimeoutMs > 0 ? "_ReadsOf" + std::to_string(info.param.readTimeoutMs) + "ms" : std::string());
}

INSTANTIATE_TEST_SUITE_P(BackLateInTheCloseDown, LostInTheStopLines, ::testing::ValuesIn(kBackLateCases),
                         BackLateCaseName);

// The lost instrument answers again at its first read that many
// milliseconds of the program's clock after the close was asked for (the
// window's close, Quit, the system's signal), or never. Whenever it is back,
// it gets its owed stop lines before any safe line and before the source's
// return to its front panel, or none of them; and the program has closed
// down within the close-down's limit, counted from the request, and one
// read of the lost instrument.
class BackAroundTheCloseDown : public LostInTheStopLines {
protected:
    void TearDown() override
    {
        // The signal taken is dropped: a later close is no longer its.
        CloseDownOnSystemSignals();
        LostInTheStopLines::TearDown();
    }
};

// The lines that leave an instrument safe after its stop lines.
bool IsSafeLine(const QByteArray& line)
{
    return line == ":PHASE:ENABLE ALLPH" || line == ":OUTPUT:POWER ACSOURCE" || line == ":SYST:LOC";
}

TEST_P(BackAroundTheCloseDown, ItsOwedStopLinesComeFirstAndTheCloseKeepsItsLimit)
{
    const LostCase c = GetParam();
    const QString type = QString::fromLatin1(c.type);
    const std::string where = testing::PrintToString(c);
    const QList<QByteArray> stopLines = WithoutReadBack(ChooseTheRun(type));
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(stopLines.isEmpty()) << where;
    const auto driver = instrument_ == QLatin1String("AC switch") ? Communications->mAcSwitch()
                                                                  : Communications->mACSource();
    QObject* transport = automation::CallByName(driver.get(), QStringLiteral("mVisa"), automation::CallType::Get)
                             .value<QObject*>();
    ASSERT_TRUE(transport) << where;
    const qint64 oneReadMs =
        qint64(automation::CallByName(transport, QStringLiteral("Timeout"), automation::CallType::Get).toDouble());
    ASSERT_GT(oneReadMs, 0) << where;
    transcript->Clear();

    Remotecontrol client;
    const testsupport::LoggedMessages log;
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    platform::Clock& programClock = platform::CurrentClock();
    qint64 requestedAt = -1;
    qsizetype linesBefore = 0;
    const auto end = [&] {
        requestedAt = programClock.NowMilliseconds();
        linesBefore = LinesOf(TrafficOf(*transcript), instrument_).size();
        switch (c.origin) {
        case Origin::Quit:
            client.Quit();
            break;
        case Origin::Signal:
            CloseDownOnSystemSignals();
            ::kill(::getpid(), SIGTERM);
            break;
        default:
            Pulse1->close();
            break;
        }
    };
    atRead_ = [&] {
        if (requestedAt >= 0 && c.backAfterMs >= 0 && programClock.NowMilliseconds() >= requestedAt + c.backAfterMs)
            Regain();
    };
    // Lost in the run's query: the instrument takes it and drops its link;
    // the request is served while the query waits for its answer.
    const auto armed = std::make_shared<std::atomic<bool>>(false);
    Instrument(instrument_).SetLineLog([this, armed](bool sent, const QByteArray& line) {
        if (sent || !IsQuery(line) || !armed->exchange(false))
            return;
        Instrument(instrument_).SetLinkDropped(true);
        QTimer::singleShot(0, qApp, [this] { lost_ = true; });
    });
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (!RunGoingOn() || !qobject_cast<frmProgress*>(shown))
            return false;
        if (c.inItsQuery) {
            *armed = true;
            return true;
        }
        Lose();
        QTimer::singleShot(0, end);
        return true;
    });
    // The request follows the loss at once, in the query's wait.
    QTimer watch;
    if (c.inItsQuery) {
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (lost_ && requestedAt < 0)
                end();
        });
        watch.start(0);
    }
    try {
        client.TestRun();
    } catch (const VbError&) {
    }
    watch.stop();
    Instrument(instrument_).SetLineLog({});
    ASSERT_GE(requestedAt, 0) << where << ": the run never came to its delay";
    ASSERT_TRUE(QTest::qWaitFor([] { return !Communications; }, 20000)) << where;
    const qint64 closedDownAt = programClock.NowMilliseconds();
    if (c.origin == Origin::Signal) {
        EXPECT_EQ(endedWith, 128 + SIGTERM) << where;
    }
    EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
    EXPECT_TRUE(sourceLink.WaitForInputTaken(5000));
    const std::string traffic =
        TrafficText(TrafficOf(*transcript)) + "\n" + log.Messages().join('\n').toStdString();
    // What the instrument got once it was back: its stop lines in order
    // before the first safe line, if it got a safe line at all.
    const QList<QByteArray> got = LinesOf(TrafficOf(*transcript), instrument_).mid(linesBefore);
    const qsizetype firstSafe =
        std::find_if(got.cbegin(), got.cend(), IsSafeLine) - got.cbegin();
    if (firstSafe < got.size()) {
        EXPECT_EQ(StopAt(got.mid(0, firstSafe), stopLines), 0)
            << where << ": the " << instrument_.toStdString() << " got a safe line before its stop lines\n"
            << traffic;
    }
    if (c.backAfterMs >= 0 && c.backAfterMs < kCloseDownLimitMs - oneReadMs) {
        EXPECT_LT(firstSafe, got.size()) << where << ": back inside the limit, it got no safe line\n" << traffic;
    }
    // The close-down's limit counts from the request: the stop's own waits
    // are inside it, and every question of the close-down ends by it.
    EXPECT_LE(closedDownAt - requestedAt, kCloseDownLimitMs + kCloseDownWorkMs)
        << where << ": closed down " << closedDownAt - requestedAt << " ms after the request\n"
        << traffic;
}

const LostCase kAroundTheCloseDownCases[] = {
    // Back at the close-down's first question after the stop lines: the
    // safe lines wait for the owed ones.
    {"AC VOLTAGE DIPS", Origin::Close, 1},
    {"AC VOLTAGE DIPS", Origin::Quit, 1},
    {"AC VOLTAGE VARIATIONS", Origin::Close, 1},
    // Back only once the close-down has given it up.
    {"AC VOLTAGE VARIATIONS", Origin::Quit, 8000},
    {"AC VOLTAGE VARIATIONS", Origin::Close, 8000},
    {"AC VOLTAGE DIPS", Origin::Quit, 8000},
    {"AC VOLTAGE VARIATIONS", Origin::Signal, 6600},
    {"AC VOLTAGE VARIATIONS", Origin::Signal, 7000},
    // Gone for good.
    {"AC VOLTAGE DIPS", Origin::Close, kLostForGood},
    {"AC VOLTAGE DIPS", Origin::Quit, kLostForGood},
    {"AC VOLTAGE VARIATIONS", Origin::Close, kLostForGood},
    {"AC VOLTAGE VARIATIONS", Origin::Quit, kLostForGood},
    // Gone for good in the run's query: the stop's own waits count in the
    // limit.
    {"AC VOLTAGE DIPS", Origin::Close, kLostForGood, 0, true},
    {"AC VOLTAGE DIPS", Origin::Quit, kLostForGood, 0, true},
    {"AC VOLTAGE VARIATIONS", Origin::Close, kLostForGood, 0, true},
    {"AC VOLTAGE VARIATIONS", Origin::Quit, kLostForGood, 0, true},
};

std::string AroundTheCloseDownCaseName(const ::testing::TestParamInfo<LostCase>& info)
{
    return CaseName(info) + (info.param.backAfterMs > 0 ? "_BackAt" + std::to_string(info.param.backAfterMs) + "ms"
                                                        : std::string("_LostForGood"))
        + (info.param.inItsQuery ? "_InItsQuery" : "");
}

INSTANTIATE_TEST_SUITE_P(Closing, BackAroundTheCloseDown, ::testing::ValuesIn(kAroundTheCloseDownCases),
                         AroundTheCloseDownCaseName);


// Where an instrument's error meets a stop: in the exchange the stop
// interrupted (the switch left the run's query unanswered as the stop was
// served), on the stop line itself (the switch reports an execution error
// for its ":ABORT"), or in the stop line's error query (left unanswered).
enum class ErrorAt { Exchange, StopLine, ErrorQuery };

const char* ErrorAtName(ErrorAt at)
{
    switch (at) {
    case ErrorAt::Exchange: return "InTheInterruptedExchange";
    case ErrorAt::StopLine: return "OnTheStopLine";
    case ErrorAt::ErrorQuery: return "InItsErrorQuery";
    }
    return "";
}

enum class StopBy { Operator, Client, Close, Quit };

const char* StopByName(StopBy by)
{
    switch (by) {
    case StopBy::Operator: return "Operator";
    case StopBy::Client: return "TestStop";
    case StopBy::Close: return "Close";
    case StopBy::Quit: return "Quit";
    }
    return "";
}

struct BoxCase {
    StopBy by;
    ErrorAt at;
};

void PrintTo(const BoxCase& c, std::ostream* out)
{
    *out << "stopped by " << StopByName(c.by) << ", the switch's error " << ErrorAtName(c.at);
}

// The stop's own questions, which the operator's Stop asks; no other box
// may show.
bool StopsOwnQuestion(const QString& prompt)
{
    return prompt == QLatin1String("Test stopped by User") || prompt == QLatin1String("Has the EUT Failed?");
}

class NoBoxInAStop : public SweepBench, public ::testing::WithParamInterface<BoxCase> {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) { return silent_ && instrument == QLatin1String("AC switch"); });
    }
    void TearDown() override
    {
        clock.unanswered = nullptr;
        acSwitch.SetLineLog({});
        acSwitch.SetSilent(false);
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }
    std::atomic<bool> silent_{false};
};

TEST_P(NoBoxInAStop, TheErrorIsRecordedAndEveryCallAnswered)
{
    const BoxCase c = GetParam();
    const std::string where = testing::PrintToString(c);
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    TestTiming->SetTestDuration(2);
    TestTiming->SetStepDelayMode(0);
    TestTiming->SetStepDelay(600);
    TestChanged = false;
    transcript->Clear();

    const bool closes = c.by == StopBy::Close || c.by == StopBy::Quit;
    Remotecontrol client;
    const testsupport::LoggedMessages log;
    QStringList boxes;
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.SetUnexpectedHandler([&](const ui::DialogRecord& box) {
        if (!StopsOwnQuestion(box.prompt))
            boxes << box.title + QStringLiteral(": ") + box.prompt.left(60);
    });
    platform::Clock& programClock = platform::CurrentClock();
    qint64 stopCallTook = -1;
    bool stopped = false;
    const auto stop = [&] {
        if (stopped)
            return;
        stopped = true;
        const qint64 from = programClock.NowMilliseconds();
        switch (c.by) {
        case StopBy::Operator:
            cmdStopButton_Click();
            break;
        case StopBy::Client:
            client.TestStop();
            break;
        case StopBy::Close:
            Pulse1->close();
            break;
        case StopBy::Quit:
            client.Quit();
            break;
        }
        stopCallTook = programClock.NowMilliseconds() - from;
    };
    // The switch's error, set up where the case puts it.
    acSwitch.SetLineLog([&, this](bool sent, const QByteArray& line) {
        if (sent)
            return;
        if (c.at == ErrorAt::Exchange && !stopped && !silent_ && RunGoingOn() && line.contains('?')
            && !IsErrorQuery(line)) {
            // The run's query goes unanswered, and the stop is served as the
            // exchange waits: the exchange fails after the stop.
            acSwitch.SetSilent(true);
            silent_ = true;
            QTimer::singleShot(0, qApp, stop);
        }
        if (line == ":ABORT" && c.at == ErrorAt::StopLine)
            acSwitch.PushError(-200, QStringLiteral("No Zerocross signal detected"));
        if (line == ":ABORT" && c.at == ErrorAt::ErrorQuery) {
            acSwitch.SetSilent(true);
            silent_ = true;
        }
    });
    const benchtest::OnShown inTheDelay([&](QObject* shown) {
        if (c.at == ErrorAt::Exchange || !RunGoingOn() || !qobject_cast<frmProgress*>(shown))
            return false;
        QTimer::singleShot(0, stop);
        return true;
    });
    QString answer = QStringLiteral("success");
    const qint64 runFrom = programClock.NowMilliseconds();
    try {
        client.TestRun();
    } catch (const VbError& error) {
        answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
    }
    const qint64 runTook = programClock.NowMilliseconds() - runFrom;
    ASSERT_TRUE(stopped) << where << ": the run was never stopped";
    // A close puts the bench safe with the switch still silent.
    if (closes) {
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000)) << where;
    }
    acSwitch.SetLineLog({});
    acSwitch.SetSilent(false);
    silent_ = false;

    EXPECT_TRUE(boxes.isEmpty()) << where << ": " << boxes.join('|').toStdString();
    // The stop's caller is answered within a read's timeout, the start call
    // as soon as the stop lines are out or owed.
    EXPECT_GE(stopCallTook, 0) << where;
    EXPECT_LE(stopCallTook, 4000) << where << ": the stop's call waited";
    EXPECT_LE(runTook, 30000) << where << ": the start call waited";
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: "))) << where << ": "
                                                                                     << answer.toStdString();
    // The instrument's error is in the run's record (the close's stop lines
    // await no reply: their errors come after the record, into the log).
    const QString expected = c.at == ErrorAt::StopLine ? QStringLiteral("Execution Error: Error : No Zero Cross signal Detected.")
                                                      : QStringLiteral("Communications Error: ");
    const QStringList logged = log.Messages();
    const bool inLog = std::any_of(logged.cbegin(), logged.cend(), [&](const QString& line) {
        return line.startsWith(QLatin1String("Not shown (")) && line.contains(expected.section(QLatin1Char(':'), 0, 0));
    });
    if (!closes) {
        EXPECT_TRUE(answer.contains(expected)) << where << ": " << answer.toStdString();
    }
    if (!closes || c.at != ErrorAt::StopLine) {
        EXPECT_TRUE(inLog) << where << "\n" << logged.join('\n').toStdString();
    }
    // The switch ends aborted, whatever it answered.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !acSwitch.Busy(); }, 10000)) << where;
}

std::vector<BoxCase> BoxCases()
{
    std::vector<BoxCase> cases;
    for (const StopBy by : {StopBy::Operator, StopBy::Client, StopBy::Close, StopBy::Quit})
        for (const ErrorAt at : {ErrorAt::Exchange, ErrorAt::StopLine, ErrorAt::ErrorQuery})
            cases.push_back({by, at});
    return cases;
}

std::string BoxCaseName(const ::testing::TestParamInfo<BoxCase>& info)
{
    return std::string(StopByName(info.param.by)) + "_" + ErrorAtName(info.param.at);
}

INSTANTIATE_TEST_SUITE_P(StopOrigins, NoBoxInAStop, ::testing::ValuesIn(BoxCases()), BoxCaseName);

} // namespace
