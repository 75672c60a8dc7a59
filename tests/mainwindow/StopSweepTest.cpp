#include "SweepTraffic.h"

#include "platform/ui/Dialogs.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"

#include <QElapsedTimer>
#include <QObject>
#include <QMetaObject>
#include <QtTest/QTest>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using namespace sweeptest;

// Who stops the run.
enum class Origin { Operator, Client, Close, Quit, Signal };

const char* OriginName(Origin origin)
{
    switch (origin) {
    case Origin::Operator: return "Operator";
    case Origin::Client: return "Client";
    case Origin::Close: return "Close";
    case Origin::Quit: return "Quit";
    case Origin::Signal: return "Signal";
    }
    return "";
}

QString StoppedBy(Origin origin)
{
    switch (origin) {
    case Origin::Operator: return QStringLiteral("by the operator");
    case Origin::Client: return QStringLiteral("by the automation client");
    case Origin::Close: return QStringLiteral("by the close of the program");
    case Origin::Quit: return QStringLiteral("by the automation client's Quit");
    case Origin::Signal: return QStringLiteral("by the system's signal to end the program");
    }
    return QString();
}

// When, in the exchange of the line, the stop comes: just before the
// driver hands the line over (the line must not go out), or while the
// instrument holds it (served when the exchange ends: the line went out,
// nothing after it does).
enum class Moment { Before, InHands };

const char* MomentName(Moment moment) { return moment == Moment::Before ? "BeforeTheLine" : "WhileHeld"; }

// One case of the sweep: the type's runs stopped from the origin at the
// moment of the lines.
struct StopCase {
    const char* type;
    Origin origin;
    Moment moment;
    // The lines of the type's traffic the case stops at, counted from 1 over
    // both instruments, `first` to `last`; every line when `first` is 0.
    // The type's last case runs on to the traffic's end.
    int first = 0;
    int last = 0;
    bool toTheEnd = false;
};

std::string LineRange(const StopCase& c, const char* to)
{
    return "Lines" + std::to_string(c.first) + to + std::to_string(c.last);
}

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.type << ", stopped " << StoppedBy(c.origin).toStdString()
         << (c.moment == Moment::Before ? " before the line goes out" : " while the instrument holds the line");
    if (c.first > 0)
        *out << ", " << LineRange(c, " to ");
}

std::string CaseName(const ::testing::TestParamInfo<StopCase>& info)
{
    return TypeTestName(info.param.type) + "_" + OriginName(info.param.origin) + "_" + MomentName(info.param.moment)
        + (info.param.first > 0 ? "_" + LineRange(info.param, "to") : std::string());
}

const QList<QByteArray> kSafeLines{":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"};
// What the close-down sends as it closes the source's link: the source back
// to its front panel.
const QByteArray kSourceToLocal(":SYST:LOC");

bool IsSourceType(const QString& type) { return !type.startsWith(QLatin1String("AC VOLTAGE DIPS")) && type != QLatin1String("AC VOLTAGE SHORT INTERRUPTIONS"); }

// Asked by both drivers before each line they send, ahead of the program's
// own gate: it counts the lines of each instrument and, at the line chosen,
// stops the run there and then (Before) or posts the stop to be served at
// the next event the program lets run (InHands).
class LineWatch : public QObject {
    Q_OBJECT

public:
    QString targetInstrument;
    int targetLine = 0; // 1 = the instrument's first line of the run; 0 = none
    Moment moment = Moment::Before;
    std::function<void()> stop;

    // The lines each instrument was handed before the stop, and the steps
    // done when it came; -1 while it has not come.
    int switchLinesBefore = -1;
    int sourceLinesBefore = -1;
    int stepsDoneAtStop = -1;
    bool stopRefused = false; // the run was not stoppable (not yet, or no longer)

    void Arm(const QString& instrument, int line, Moment when, std::function<void()> doStop)
    {
        targetInstrument = instrument;
        targetLine = line;
        moment = when;
        stop = std::move(doStop);
        switchLines_ = sourceLines_ = 0;
        switchLinesBefore = sourceLinesBefore = stepsDoneAtStop = -1;
        stopRefused = false;
        stopping_ = false;
        ++armed_;
    }
    void Disarm()
    {
        targetLine = 0;
        ++armed_;
    }

public slots:
    void SwitchAsked(const QString& line, QString&) { Asked(QStringLiteral("AC switch"), line); }
    void SourceAsked(const QString& line, QString&) { Asked(QStringLiteral("AC source"), line); }

private:
    void Asked(const QString& instrument, const QString& line)
    {
        if (line.isEmpty() || stopping_ || targetLine == 0 || switchLinesBefore >= 0)
            return;
        int& count = instrument == QLatin1String("AC switch") ? switchLines_ : sourceLines_;
        ++count;
        if (instrument != targetInstrument || count != targetLine)
            return;
        if (moment == Moment::Before) {
            --count; // it does not go out
            StopNow();
        } else {
            QMetaObject::invokeMethod(
                this, [this, armed = armed_] { if (armed == armed_) StopNow(); }, Qt::QueuedConnection);
        }
    }

    void StopNow()
    {
        if (switchLinesBefore >= 0)
            return;
        switchLinesBefore = switchLines_;
        sourceLinesBefore = sourceLines_;
        stepsDoneAtStop = TestRunTime ? TestRunTime->StepsDone() : -1;
        stopRefused = CurrentRunPhase() != RunPhase::UnderWay && CurrentRunPhase() != RunPhase::Paused;
        stopping_ = true;
        stop();
    }

    int switchLines_ = 0;
    int sourceLines_ = 0;
    bool stopping_ = false;
    int armed_ = 0; // a stop posted for an earlier run is not served in a later one
};

// The program on the simulated bench, on the sweeps' clock, with a small
// test of the type loaded: one step, no warm-up, no delay.
class StopSweepBench : public SweepBench, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WatchTheLines();
    }
    void TearDown() override
    {
        watch.Disarm();
        client.reset();
        ClosingForTheSystem = false;
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    // The watch hooked on the drivers the program made: it asks first, the
    // program's gate after it.
    void WatchTheLines()
    {
        const struct {
            std::shared_ptr<QObject> driver;
            const char* slot;
        } drivers[] = {{Communications->mAcSwitch(), SLOT(SwitchAsked(QString, QString&))},
                       {Communications->mACSource(), SLOT(SourceAsked(QString, QString&))}};
        for (const auto& one : drivers) {
            QObject::disconnect(one.driver.get(), SIGNAL(LineGate(QString, QString&)), Communications.get(),
                                SLOT(Drivers_LineGate(QString, QString&)));
            ASSERT_TRUE(QObject::connect(one.driver.get(), SIGNAL(LineGate(QString, QString&)), &watch, one.slot,
                                         Qt::DirectConnection));
            ASSERT_TRUE(QObject::connect(one.driver.get(), SIGNAL(LineGate(QString, QString&)), Communications.get(),
                                         SLOT(Drivers_LineGate(QString, QString&)), Qt::DirectConnection));
        }
    }

    // The program started again on the same bench after a close ended it,
    // the case's type chosen with its small test: the start-up makes anew
    // all the close tore down (the links, the drivers, the test, the
    // engine, the window's pages), while the bench and the clean run stay.
    void StartAgain()
    {
        client.reset();
        ClosingForTheSystem = false;
        ResetRemoteControlQuit();
        RemoteControlActive = false;
        ProgramEnded = false;
        MarkRunStopped();
        endedWith = -1;
        ReleaseProgram();
        StartProgram();
        if (HasFatalFailure())
            return;
        WatchTheLines();
        if (HasFatalFailure())
            return;
        // The new window's first activation shows the test's times in the
        // editor, whose boxes take no time shorter than their least: the
        // small test's times, set behind the editor, are set after it, as
        // on the program the case started with.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Pulse1.data()));
        ChooseSmallTest(type);
        if (HasFatalFailure())
            return;
        TestChanged = false;
    }

    // The case's type with its small test, run once without a stop.
    void LoadAndRunClean()
    {
        type = QString::fromLatin1(GetParam().type);
        ChooseSmallTest(type);
        if (HasFatalFailure())
            return;
        TestChanged = false;
        CleanRun();
    }

    bool PowerMagnetics() const { return IsPowerMagnetics(type); }

    // Every run starts on the source as it was at power-on; a stopped run
    // finds its current protection on, with a delay of its own, and must
    // leave it so.
    void FreshBench(bool protectionOn = false)
    {
        acSource.SetModel(acSource.CurrentModel());
        if (protectionOn) {
            acSource.Feed("CURR:PROT:STAT ON\n");
            acSource.Feed("CURR:PROT:DELAY 1.5\n");
            EXPECT_TRUE(acSource.ProtectionOn());
        }
        foundProtection = acSource.ProtectionOn();
        foundDelay = acSource.ProtectionDelay();
        ui::TestResponder::Instance().Clear();
        transcript->Clear();
    }

    // A line as the clean run and a stopped one must both send it: the
    // protection a power-magnetics run puts back is the one it found, which
    // differs between them, so only its command counts.
    QByteArray AsInTheCleanRun(const QByteArray& line) const
    {
        return PowerMagnetics() && PutsProtectionBack(line) ? line.left(line.indexOf(' ')) : line;
    }

    bool IsSwitchPositionPrompt(const ui::DialogRecord& box) const
    {
        return PowerMagnetics() && box.kind == QLatin1String("MsgBox")
            && box.prompt.startsWith(QLatin1String("Switch Position"));
    }

    // A power-magnetics run puts the source's protection back as it found
    // it, after its stop lines (which hold the lines that do it).
    static bool PutsProtectionBack(const QByteArray& line) { return line.startsWith("CURR:PROT:"); }

    // A run without a stop, by GO: its traffic, and the stop lines the
    // engine sends to a sound bench.
    void CleanRun()
    {
        FreshBench();
        if (PowerMagnetics())
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // the switch position
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo); // no report
        cmdGOButton_Click();
        ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
        clean = TrafficOf(*transcript);
        planned = TestRunTime->StepsPlanned();
        ExpectProtectionAsFound("the run without a stop");
        stopLines.clear();
        // The lines that put the protection back carry what this run found,
        // not what a stopped run finds: they are judged by the source's
        // state at the end.
        for (const Sent& one : StopLinesOnASoundBench())
            if (!(PowerMagnetics() && PutsProtectionBack(one.line)))
                stopLines << one;
        ASSERT_FALSE(clean.isEmpty());
    }

    // The run started and stopped from the origin at the line: the answer
    // of the client's TestRun ("success" or "Error n: text"), empty for GO.
    QString StoppedRun(Origin origin, const Sent& target, int line, Moment moment)
    {
        FreshBench(PowerMagnetics());
        auto& responder = ui::TestResponder::Instance();
        // The client stays connected until the case is judged, as a lab's
        // script does: a close that its run's end waits for asks no one.
        Remotecontrol& client = this->client.emplace();
        std::function<void()> stop;
        switch (origin) {
        case Origin::Operator:
            stop = [] { cmdStopButton_Click(); };
            break;
        case Origin::Client:
            stop = [&client] { client.TestStop(); };
            break;
        case Origin::Close:
            stop = [] { Pulse1->close(); };
            break;
        case Origin::Quit:
            stop = [&client] { client.Quit(); };
            break;
        case Origin::Signal:
            // The path the signal's handler takes: the close, for the system.
            stop = [] {
                ClosingForTheSystem = true;
                Pulse1->close();
            };
            break;
        }
        watch.Arm(target.instrument, line, moment, stop);
        // A power-magnetics run asks for the coil's switch position before
        // its first line, whoever started it.
        if (PowerMagnetics())
            responder.QueueMsgBoxResult(ui::vbOK);
        QString answer;
        if (origin == Origin::Operator) {
            responder.QueueMsgBoxResult(ui::vbOK); // "Test stopped by User"
            responder.QueueMsgBoxResult(ui::vbNo); // "Has the EUT Failed?"
            responder.QueueMsgBoxResult(ui::vbNo); // no report
            cmdGOButton_Click();
            // The answers not asked for (a stop that came after the end).
            responder.Clear();
        } else {
            answer = QStringLiteral("success");
            try {
                client.TestRun();
            } catch (const VbError& error) {
                answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
            }
        }
        watch.Disarm();
        return answer;
    }

    // What the instruments got in the stopped run, judged: each got the
    // clean run's lines up to the stop, then nothing but its stop lines, the
    // error queries between them and the close-down's safe lines; the
    // output ended off; the record tells the stop.
    void Judge(Origin origin, const std::string& where, const QString& answer)
    {
        const bool closes = origin == Origin::Close || origin == Origin::Quit || origin == Origin::Signal;
        // The close-down writes its last lines, awaits no reply and closes
        // the links: the lines reach the instruments in the system's time.
        // Nothing of the bench is read before they have.
        if (closes) {
            const bool arrived = QTest::qWaitFor([this] { return CloseDownLinesArrived(); }, 5000);
            EXPECT_TRUE(arrived) << where << ": the close-down's last lines did not reach the instruments\n"
                                 << TrafficText(TrafficOf(*transcript));
        }
        // A line the program wrote with no reply to wait for is taken by
        // the simulated instrument on its own thread: the lines handed
        // before the stop are looked at once they have all arrived.
        const bool handedArrived = QTest::qWaitFor(
            [this] {
                const QList<Sent> now = TrafficOf(*transcript);
                return LinesOf(now, QStringLiteral("AC switch")).size() >= watch.switchLinesBefore
                    && LinesOf(now, QStringLiteral("AC source")).size() >= watch.sourceLinesBefore;
            },
            5000);
        EXPECT_TRUE(handedArrived) << where << ": the lines handed before the stop did not all reach the instruments";
        const QList<Sent> sent = TrafficOf(*transcript);
        const std::string traffic = TrafficText(sent);
        ASSERT_GE(watch.switchLinesBefore, 0) << where << ": the run never came to the line";
        // Every line of the run goes out while the run is under way: a stop
        // there stops it.
        EXPECT_FALSE(watch.stopRefused) << where << ": the run could not be stopped at the line";
        for (const QString& instrument : {QStringLiteral("AC switch"), QStringLiteral("AC source")}) {
            const QList<QByteArray> got = LinesOf(sent, instrument);
            const QList<QByteArray> cleanLines = LinesOf(clean, instrument);
            const QList<QByteArray> stops = LinesOf(stopLines, instrument);
            const int before = instrument == QLatin1String("AC switch") ? watch.switchLinesBefore : watch.sourceLinesBefore;
            ASSERT_GE(got.size(), before) << where << ": " << instrument.toStdString() << "\n" << traffic;
            for (int i = 0; i < before; ++i)
                ASSERT_EQ(AsInTheCleanRun(got.at(i)).toStdString(), AsInTheCleanRun(cleanLines.at(i)).toStdString())
                    << where << ": " << instrument.toStdString() << " line " << i + 1 << "\n"
                    << traffic;
            if (watch.stopRefused)
                continue;
            for (qsizetype i = before; i < got.size(); ++i)
                EXPECT_TRUE(IsErrorQuery(got.at(i)) || stops.contains(got.at(i))
                            || (closes && (kSafeLines.contains(got.at(i)) || got.at(i) == kSourceToLocal))
                            || (PowerMagnetics() && PutsProtectionBack(got.at(i))))
                    << where << ": \"" << got.at(i).toStdString() << "\" to the " << instrument.toStdString()
                    << " after the stop\n"
                    << traffic;
            if (!stops.isEmpty()) {
                // The protection's lines, judged by the state, are written
                // with the others, before the output is read back.
                QList<QByteArray> after = got.mid(before);
                if (PowerMagnetics())
                    after.removeIf([](const QByteArray& line) { return PutsProtectionBack(line); });
                EXPECT_TRUE(StopAt(after, stops) >= 0 || (closes && StopAt(after, WithoutReadBack(stops)) >= 0))
                    << where << ": the " << instrument.toStdString() << " did not get its stop lines\n"
                    << traffic;
            }
        }
        ExpectProtectionAsFound(where);
        if (!watch.stopRefused) {
            if (IsSourceType(type))
                EXPECT_FALSE(acSource.OutputOn()) << where << ": the source's output is on";
            else
                EXPECT_FALSE(acSwitch.Busy()) << where << ": the switch still runs its events";
            if (closes) {
                EXPECT_EQ(acSwitch.Output().toStdString(), "ACSOURCE") << where;
            }
        }
        // The record: a stop before the last step's end aborts the run, with
        // the steps done when the stop came of all the test has, whatever
        // line the run had come to.
        QString reason =
            QStringLiteral("Stopped after step %1 of %2 %3.").arg(watch.stepsDoneAtStop).arg(planned).arg(StoppedBy(origin));
        // A close's stop lines await no reply: the record, written before
        // the close-down asks, says so of each instrument that got them.
        if (closes)
            for (const char* instrument : {"AC source", "AC switch"})
                if (!LinesOf(StopLinesOf(type), QString::fromLatin1(instrument)).isEmpty())
                    reason += QStringLiteral(" Stop lines: written to the %1, not yet confirmed.").arg(QLatin1String(instrument));
        const bool aborted = !watch.stopRefused && watch.stepsDoneAtStop < planned;
        if (origin == Origin::Operator) {
            EXPECT_EQ(CurrentTest->Status().toStdString(), aborted ? "ABORTED" : "PASS") << where;
            if (aborted) {
                EXPECT_EQ(benchtest::RunEndReason().toStdString(), reason.toStdString()) << where;
            }
        } else {
            EXPECT_EQ(answer.toStdString(),
                      (aborted ? QStringLiteral("Error 5: The test was aborted: ") + reason : QStringLiteral("success"))
                          .toStdString())
                << where << "\n"
                << traffic;
        }
        // No box waits for a client or for a close, but the switch position
        // its run asks for before it starts.
        if (origin != Origin::Operator) {
            for (const ui::DialogRecord& box : ui::TestResponder::Instance().Shown())
                EXPECT_TRUE(IsSwitchPositionPrompt(box))
                    << where << ": a box \"" << box.prompt.toStdString() << "\"";
        }
    }

    // Whether each instrument's last line is the last one the close-down
    // sends it: the switch's safe line, the source's return to its panel.
    bool CloseDownLinesArrived() const
    {
        const QList<Sent> sent = TrafficOf(*transcript);
        const QList<QByteArray> switchLines = LinesOf(sent, QStringLiteral("AC switch"));
        const QList<QByteArray> sourceLines = LinesOf(sent, QStringLiteral("AC source"));
        return LastLineButErrorQueries(switchLines) == kSafeLines.last() && !sourceLines.isEmpty()
            && sourceLines.last() == kSourceToLocal;
    }

    void ExpectProtectionAsFound(const std::string& where)
    {
        EXPECT_EQ(acSource.ProtectionOn(), foundProtection) << where << ": the source's current protection";
        EXPECT_DOUBLE_EQ(acSource.ProtectionDelay(), foundDelay) << where << ": the source's protection delay";
    }

    // The stop's place: the instrument's n-th line of the clean run.
    int LineOfInstrument(qsizetype k) const
    {
        int line = 0;
        for (qsizetype i = 0; i <= k; ++i)
            line += clean.at(i).instrument == clean.at(k).instrument ? 1 : 0;
        return line;
    }

    std::string Where(Origin origin, Moment moment, qsizetype k) const
    {
        return type.toStdString() + ": " + OriginName(origin) + (moment == Moment::Before ? " before " : " during ")
            + clean.at(k).instrument.toStdString() + " line " + std::to_string(LineOfInstrument(k)) + " \""
            + clean.at(k).line.toStdString() + "\"";
    }

    LineWatch watch;
    std::optional<Remotecontrol> client;
    QString type;
    QList<Sent> clean;
    QList<Sent> stopLines;
    int planned = 0;
    bool foundProtection = false;
    double foundDelay = 0;
};

// Every shipped type, stopped from each of the origins at each moment.
std::vector<StopCase> CasesOf(std::initializer_list<Origin> origins)
{
    std::vector<StopCase> cases;
    for (const char* type : kShippedTypes)
        for (const Origin origin : origins)
            for (const Moment moment : {Moment::Before, Moment::InHands})
                cases.push_back({type, origin, moment});
    return cases;
}

// The operator's Stop and the client's TestStop, at every line of the
// type's traffic: the program lives on after these stops, so one start
// serves all the lines of a case.
class StopSweep : public StopSweepBench {};

TEST_P(StopSweep, NothingButTheStopLinesFollowsAStop)
{
    LoadAndRunClean();
    if (HasFatalFailure())
        return;
    const StopCase c = GetParam();
    int runs = 0;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype k = 0; k < clean.size(); ++k) {
        const std::string where = Where(c.origin, c.moment, k);
        const QString answer = StoppedRun(c.origin, clean.at(k), LineOfInstrument(k), c.moment);
        ++runs;
        Judge(c.origin, where, answer);
        if (HasFatalFailure())
            return;
    }
    RecordProperty("runs", runs);
    std::cout << type.toStdString() << ", " << OriginName(c.origin) << ", " << MomentName(c.moment) << ": "
              << clean.size() << " lines, " << runs << " stopped runs in " << timer.elapsed() << " ms" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, StopSweep, ::testing::ValuesIn(CasesOf({Origin::Operator, Origin::Client})),
                         CaseName);

// The lines of each type's traffic, stopped at by the close sweep in
// cases of about this many at most, cut evenly: each case starts the
// program anew for every line but its first.
constexpr int kLinesPerCloseCase = 24;

// How many lines the run of each type's small test sends, both instruments
// together: the close sweep's cases are cut from it, the last case of a
// type running to the traffic's end.
const struct {
    const char* type;
    int lines;
} kTrafficLines[] = {
    {"AC VOLTAGE DIPS", 73},
    {"AC VOLTAGE DIPS (STANDARD STEP)", 73},
    {"AC VOLTAGE SHORT INTERRUPTIONS", 69},
    {"AC VOLTAGE DIPS (PHASE TO PHASE)", 69},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", 44},
    {"AC VOLTAGE VARIATIONS", 46},
    {"DC VOLTAGE VARIATIONS", 38},
    {"POWER MAGNETICS CONTINUOUS", 71},
    {"POWER MAGNETICS BURST", 71},
};

// Every shipped type, closed from each of the origins that end the program
// at each moment, over its lines in ranges.
std::vector<StopCase> CloseCases()
{
    std::vector<StopCase> cases;
    for (const auto& traffic : kTrafficLines)
        for (const Origin origin : {Origin::Close, Origin::Quit, Origin::Signal})
            for (const Moment moment : {Moment::Before, Moment::InHands}) {
                const int parts = (traffic.lines + kLinesPerCloseCase - 1) / kLinesPerCloseCase;
                for (int part = 0; part < parts; ++part) {
                    cases.push_back({traffic.type, origin, moment, traffic.lines * part / parts + 1,
                                     traffic.lines * (part + 1) / parts, part == parts - 1});
                }
            }
    return cases;
}

// The window's close, the client's Quit and the system's signal each end
// the program: the clean run once, then the program started anew for each
// line the case stops at.
class StopSweepOnClose : public StopSweepBench {};

TEST_P(StopSweepOnClose, NothingButTheStopAndSafeLinesFollowsAStop)
{
    LoadAndRunClean();
    if (HasFatalFailure())
        return;
    const StopCase c = GetParam();
    const qsizetype first = c.first - 1;
    const qsizetype last = c.toTheEnd ? clean.size() : c.last;
    ASSERT_LE(c.last, clean.size()) << type.toStdString() << " sends " << clean.size()
                                    << " lines: the close sweep's cases of it must end there";
    // A type whose traffic grew past its last case would make that case
    // longer than a case is meant to be: its cases are to be cut again.
    EXPECT_LE(last - first, 2 * kLinesPerCloseCase)
        << type.toStdString() << " sends " << clean.size() << " lines: cut its close sweep's cases again";
    int runs = 0;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype k = first; k < last; ++k) {
        if (k > first) {
            StartAgain();
            if (HasFatalFailure())
                return;
        }
        const std::string where = Where(c.origin, c.moment, k);
        const QString answer = StoppedRun(c.origin, clean.at(k), LineOfInstrument(k), c.moment);
        ++runs;
        EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 5000)) << where;
        Judge(c.origin, where, answer);
        if (HasFatalFailure())
            return;
    }
    RecordProperty("runs", runs);
    std::cout << type.toStdString() << ", " << OriginName(c.origin) << ", " << MomentName(c.moment) << ", lines "
              << first + 1 << " to " << last << " of " << clean.size() << ": " << runs << " stopped runs in "
              << timer.elapsed() << " ms" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, StopSweepOnClose, ::testing::ValuesIn(CloseCases()), CaseName);

// A test of three steps, stopped at its first line: the record tells all
// three steps the test has, though the run has not come to its first step.
class StopOfALongerRun : public StopSweepBench {};

TEST_P(StopOfALongerRun, TellsEveryStepTheTestHas)
{
    const StopCase c = GetParam();
    type = QString::fromLatin1(c.type);
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    TestTiming->SetTestDuration(3);
    TestChanged = false;
    CleanRun();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(planned, 3);
    const std::string where = Where(c.origin, c.moment, 0);
    const QString answer = StoppedRun(c.origin, clean.at(0), 1, c.moment);
    EXPECT_EQ(watch.stepsDoneAtStop, 0) << where;
    Judge(c.origin, where, answer);
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, StopOfALongerRun, ::testing::ValuesIn(CasesOf({Origin::Client})), CaseName);

} // namespace

#include "StopSweepTest.moc"
#include "tests/support/RunPhases.h"
