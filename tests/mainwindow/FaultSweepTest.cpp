#include "ProgramOnTheBench.h"
#include "SmallTestOnTheBench.h"

#include "platform/ui/Dialogs.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/LinkClicks.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"
#include "platform/automation/Automation.h"
#include "vantor/links/CCommunications.h"

#include <QElapsedTimer>
#include <QThread>
#include <QRegularExpression>
#include <iostream>
#include <sys/stat.h>

namespace {

using benchtest::RunEndReason;

using Fault = sim::SimInstrument::Fault;

// A readable wait on the link of an instrument that will never answer it
// (its fault struck and left the wait unanswered) ends at its deadline at
// once: the sweep's timeouts cost nothing, while every reply that does come
// keeps its whole read timeout in real time.
class SweepClock : public testsupport::SkipEventWaitsClock {
public:
    std::function<bool(int fd)> unanswered;

    void SleepUntil(qint64 deadline, const platform::WakeOn& wake) override
    {
        if (wake.kind() == platform::WakeOn::Kind::Readable && unanswered && unanswered(wake.fd())) {
            const qint64 now = NowMilliseconds();
            if (deadline > now)
                Skip(deadline - now);
            return;
        }
        SkipEventWaitsClock::SleepUntil(deadline, wake);
    }
};

// The device a descriptor or a path stands for.
dev_t DeviceOf(int fd)
{
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 ? info.st_rdev : 0;
}

dev_t DeviceOf(const QString& path)
{
    struct stat info {};
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_rdev : 0;
}

bool IsErrorQuery(const QByteArray& line) { return line.trimmed().toUpper() == ":SYST:ERR?"; }

struct Sent;
QList<QByteArray> LinesOf(const QList<Sent>& sent, const QString& instrument);

bool IsQuery(const QByteArray& line) { return line.contains('?') && !IsErrorQuery(line); }

struct Sent {
    QString instrument; // "AC switch" or "AC source"
    QByteArray line;
};

QList<QByteArray> LinesOf(const QList<Sent>& sent, const QString& instrument)
{
    QList<QByteArray> lines;
    for (const Sent& one : sent)
        if (one.instrument == instrument)
            lines << one.line;
    return lines;
}

// The type to sweep and whether every line of its traffic is swept or a
// sample of them.
struct SweptType {
    const char* text;
    int every; // sweep line 1, 1 + every, 1 + 2 x every, ...
};

// Every shipped type: each is started once, run once clean and then once
// for each swept line with each fault the line can have.
class FaultSweep : public benchtest::ProgramOnTheBench, public ::testing::WithParamInterface<SweptType> {
protected:
    FaultSweep()
        : useSweepClock(clock)
    {
    }

    void SetUp() override
    {
        ProgramOnTheBench::SetUp();
        if (HasFatalFailure())
            return;
        // The source runs its lists in no time: the engine's readiness
        // poll sees the end at its first query, the same on every run.
        acSource.SetTimeScale(0);
        // Its measurements take no time either: a reply due later on the
        // bench's clock would be waited for in real time.
        acSource.SetMeasurementTime(0);
        acSwitch.SetTranscript(transcript, QStringLiteral("AC switch"));
        acSource.SetTranscript(transcript, QStringLiteral("AC source"));
        const dev_t switchDevice = DeviceOf(switchLink.SlavePath());
        const dev_t sourceDevice = DeviceOf(sourceLink.SlavePath());
        clock.unanswered = [this, switchDevice, sourceDevice](int fd) {
            const dev_t device = DeviceOf(fd);
            return (device == switchDevice && acSwitch.FaultLeftUnanswered())
                || (device == sourceDevice && acSource.FaultLeftUnanswered());
        };
        // Whatever a faulted run shows is answered as Escape would: the
        // sweep judges the run by its record.
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    }
    void TearDown() override
    {
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
        clock.unanswered = nullptr;
        ProgramOnTheBench::TearDown();
    }

    sim::SimInstrument& Instrument(const QString& name)
    {
        return name == QLatin1String("AC switch") ? static_cast<sim::SimInstrument&>(acSwitch) : acSource;
    }

    // Both instruments sound, both links open, no fault set.
    void HealBench()
    {
        // What the program wrote to a lost link is still on its way to the
        // instrument: let it arrive (and be lost) before the link is back.
        if (acSwitch.LinkDropped() || acSource.LinkDropped())
            QThread::msleep(50);
        for (sim::SimInstrument* instrument : {static_cast<sim::SimInstrument*>(&acSwitch),
                                               static_cast<sim::SimInstrument*>(&acSource)}) {
            instrument->SetFaultAt(0, Fault::None);
            instrument->SetLinkDropped(false);
        }
        // Every run starts on the source as it was at power-on (its range,
        // mode and output), whatever the run before left.
        acSource.SetModel(acSource.CurrentModel());
        const struct {
            int index;
            std::shared_ptr<QObject> driver;
        } links[] = {{1, Communications->mACSource()}, {2, Communications->mAcSwitch()}};
        for (const auto& link : links) {
            if (!automation::CallByName(link.driver.get(), QStringLiteral("InstrumentFound"),
                                        automation::CallType::Get)
                     .toBool())
                mnuCCommopenclose_Click(link.index);
        }
        ui::TestResponder::Instance().Clear();
    }

    // One GO press: the lines the instruments received, in order.
    QList<Sent> Go()
    {
        transcript->Clear();
        cmdGOButton_Click();
        QList<Sent> sent;
        for (const sim::SimTranscript::Line& line : transcript->Lines())
            sent << Sent{line.instrument, line.line};
        return sent;
    }

    // Whether the next line the instrument of line k got in the run is the
    // error query.
    static bool HasItsOwnErrorQuery(const QList<Sent>& sent, qsizetype k)
    {
        for (qsizetype i = k + 1; i < sent.size(); ++i)
            if (sent.at(i).instrument == sent.at(k).instrument)
                return IsErrorQuery(sent.at(i).line);
        return false;
    }

    // Where the stop lines begin in the traffic, in order (the driver's
    // error queries between them aside); -1 when they are not in it.
    static qsizetype StopAt(const QList<QByteArray>& sent, const QList<QByteArray>& stopLines)
    {
        for (qsizetype start = 0; start < sent.size() && !stopLines.isEmpty(); ++start) {
            qsizetype matched = 0;
            for (qsizetype i = start; i < sent.size() && matched < stopLines.size(); ++i) {
                if (IsErrorQuery(sent.at(i)))
                    continue;
                if (sent.at(i) != stopLines.at(matched))
                    break;
                ++matched;
            }
            if (matched == stopLines.size())
                return start;
        }
        return -1;
    }

    std::shared_ptr<sim::SimTranscript> transcript = std::make_shared<sim::SimTranscript>();
    SweepClock clock;
    testsupport::ScopedClock useSweepClock;
};

TEST_P(FaultSweep, NoFaultedRunPasses)
{
    const QString type = QString::fromLatin1(GetParam().text);
    SelectType(type);
    if (HasFatalFailure())
        return;
    benchtest::MakeSmallTest();
    // The warm-up before the first step sends nothing and is waited out in
    // real time.
    TestTiming->SetInitialWarmup(0);
    if (type.startsWith(QLatin1String("POWER MAGNETICS"))) {
        // One step that holds the coil's current for no time at all: the
        // step's set-up, its first reading and its end, the same lines on
        // every run whatever the clock did.
        TestTiming->SetStepDurationMode(0);
        TestTiming->SetStepDuration(0);
    }
    HealBench();

    const QList<Sent> clean = Go();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << RunEndReason().toStdString();
    ASSERT_FALSE(clean.isEmpty());
    // A run starts from the values the operator set, in the form a fresh
    // load sends them: the small test's one event, as the source's list
    // count, whatever the run values looked like after the last reset.
    for (const Sent& one : clean) {
        if (one.line.startsWith("LIST:COUNT")) {
            EXPECT_EQ(one.line.toStdString(), "LIST:COUNT 1");
        }
    }

    // The stop lines, as the engine sends them to a sound bench.
    transcript->Clear();
    ActiveEngine->StopTest();
    QList<Sent> stopLines;
    for (const sim::SimTranscript::Line& line : transcript->Lines())
        if (!IsErrorQuery(line.line))
            stopLines << Sent{line.instrument, line.line};

    int runs = 0;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype k = 0; k < clean.size(); k += GetParam().every) {
        const Sent& target = clean.at(k);
        if (IsErrorQuery(target.line))
            continue;
        // The faulted line as the instrument counts its lines.
        int line = 0;
        for (qsizetype i = 0; i <= k; ++i)
            line += clean.at(i).instrument == target.instrument ? 1 : 0;
        QList<Fault> faults{Fault::Refuse, Fault::Drop};
        if (IsQuery(target.line))
            faults << Fault::Ignore;
        for (Fault fault : faults) {
            const char* name = fault == Fault::Refuse ? "refused" : fault == Fault::Drop ? "link lost at" : "ignored";
            const std::string where = type.toStdString() + ": " + target.instrument.toStdString() + " " + name + " line "
                + std::to_string(line) + " \"" + target.line.toStdString() + "\"";
            HealBench();
            Instrument(target.instrument).SetFaultAt(line, fault);
            const QList<Sent> sent = Go();
            ++runs;
            // The fault struck the line it was meant for: the instrument got
            // what it got in the clean run before it.
            const QList<QByteArray> before = LinesOf(sent, target.instrument);
            const QList<QByteArray> cleanBefore = LinesOf(clean, target.instrument);
            ASSERT_GE(before.size(), line - 1) << where << ": the run ended before the line";
            for (int i = 0; i < line - 1; ++i)
                ASSERT_EQ(before.at(i).toStdString(), cleanBefore.at(i).toStdString()) << where << ": line " << i + 1;
            const QString status = CurrentTest->Status();
            const QString reason = RunEndReason();
            QString traffic;
            for (const Sent& line : sent)
                traffic += line.instrument + QStringLiteral(": ") + QString::fromLatin1(line.line) + QLatin1Char('\n');
            EXPECT_TRUE(status == QLatin1String("ABORTED") || status == QLatin1String("FAIL"))
                << where << ": " << status.toStdString() << " / " << reason.toStdString() << "\n"
                << traffic.toStdString();
            EXPECT_TRUE(reason.contains(target.instrument, Qt::CaseInsensitive))
                << where << ": " << reason.toStdString();
            // A refused command that has its own error query is told with
            // that command, not with a later one. A refused query is left
            // out: it gets no reply either, and whether its wait or the next
            // error query tells of it first depends on how fast the
            // instrument took the line.
            if (fault == Fault::Refuse && !IsQuery(target.line) && HasItsOwnErrorQuery(clean, k)) {
                const QString quoted = QLatin1Char('"') + QString::fromLatin1(target.line.trimmed()) + QLatin1Char('"');
                EXPECT_TRUE(reason.contains(quoted)) << where << ": " << reason.toStdString();
            }
            // Once its stop lines began, nothing else went out to an
            // instrument (each instrument's lines in the order it got them).
            for (const QString& instrument : {QStringLiteral("AC switch"), QStringLiteral("AC source")}) {
                const QList<QByteArray> got = LinesOf(sent, instrument);
                const QList<QByteArray> stops = LinesOf(stopLines, instrument);
                const qsizetype stop = StopAt(got, stops);
                for (qsizetype i = stop < 0 ? got.size() : stop; i < got.size(); ++i)
                    EXPECT_TRUE(IsErrorQuery(got.at(i)) || stops.contains(got.at(i)))
                        << where << ": \"" << got.at(i).toStdString() << "\" to the " << instrument.toStdString()
                        << " after the stop";
            }
        }
    }
    HealBench();
    RecordProperty("runs", runs);
    std::cout << type.toStdString() << ": " << clean.size() << " lines, " << runs << " faulted runs in "
              << timer.elapsed() << " ms" << std::endl;
}

const SweptType kSwept[] = {
    {"AC VOLTAGE DIPS", 1},
    {"AC VOLTAGE DIPS (STANDARD STEP)", 1},
    {"AC VOLTAGE SHORT INTERRUPTIONS", 1},
    {"AC VOLTAGE DIPS (PHASE TO PHASE)", 1},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", 1},
    {"AC VOLTAGE VARIATIONS", 1},
    {"DC VOLTAGE VARIATIONS", 1},
    {"POWER MAGNETICS CONTINUOUS", 1},
    {"POWER MAGNETICS BURST", 1},
};

INSTANTIATE_TEST_SUITE_P(ShippedTypes, FaultSweep, ::testing::ValuesIn(kSwept),
                         [](const ::testing::TestParamInfo<SweptType>& info) {
                             QString name = QString::fromLatin1(info.param.text);
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
                             return name.toStdString();
                         });

} // namespace
