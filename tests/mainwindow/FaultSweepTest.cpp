#include "FaultedSweepBench.h"

#include "platform/ui/Dialogs.h"
#include "vantor/base/Texts.h"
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
#include <iostream>
#include <ostream>

namespace {

using benchtest::RunEndReason;

using Fault = sim::SimInstrument::Fault;
using namespace sweeptest;

// The boxes a run that met a faulted instrument may show: the instrument's
// error (under the titles of the links' error boxes, or the driver
// library's box of a lost link), the run's abort, the coil's switch
// position of a power-magnetics run, and the question about the report.
// Any other box is a fault of its own.
bool AFaultedRunMayShow(const ui::DialogRecord& box)
{
    if (box.kind != QLatin1String("MsgBox"))
        return false;
    if (box.title == QLatin1String("Communications Error"))
        return true;
    for (const int title : {170, 180, 200})
        if (box.title == LoadResString(title))
            return true;
    return box.prompt.startsWith(QLatin1String("The test was aborted:")) || box.prompt == LoadResString(461)
        || box.prompt.startsWith(QLatin1String("Switch Position"));
}

// The type to sweep and whether every line of its traffic is swept or a
// sample of them.
struct SweptType {
    const char* text;
    int every; // sweep line 1, 1 + every, 1 + 2 x every, ...
};

void PrintTo(const SweptType& swept, std::ostream* out)
{
    *out << swept.text;
    if (swept.every > 1)
        *out << ", every " << swept.every << "th line";
}

// Every shipped type: each is started once, run once clean and then once
// for each swept line with each fault the line can have.
class FaultSweep : public FaultedSweepBench, public ::testing::WithParamInterface<SweptType> {
protected:
    // The small test of the type, on a sound bench.
    void SmallTestOf(const QString& type)
    {
        ChooseSmallTest(type);
        if (HasFatalFailure())
            return;
        HealBench();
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
};

TEST_P(FaultSweep, NoFaultedRunPasses)
{
    const QString type = QString::fromLatin1(GetParam().text);
    SmallTestOf(type);
    if (HasFatalFailure())
        return;

    const QList<Sent> clean = Go();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << RunEndReason().toStdString();
    ASSERT_FALSE(clean.isEmpty());

    const QList<Sent> stopLines = StopLinesOnASoundBench();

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
            EXPECT_EQ(status.toStdString(), "ABORTED") << where << ": " << reason.toStdString() << "\n" << TrafficText(sent);
            for (const ui::DialogRecord& box : ui::TestResponder::Instance().Shown())
                EXPECT_TRUE(AFaultedRunMayShow(box)) << where << ": a box no faulted run shows: " << box.kind.toStdString()
                                                     << " \"" << box.title.toStdString() << "\" / \""
                                                     << box.prompt.toStdString() << "\"";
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

// A hung instrument loses a command of the run and the first send of the
// error query after it, then answers that query's resend: the command may
// never have reached it. The run never ends PASS without the instrument
// having taken the command (a setting goes again); a run it ends is
// ABORTED, naming the instrument.
TEST_P(FaultSweep, ALostLineNeverPasses)
{
    const QString type = QString::fromLatin1(GetParam().text);
    SmallTestOf(type);
    if (HasFatalFailure())
        return;
    WaitOutReadsOfTheLostToo();
    const QList<Sent> clean = Go();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << RunEndReason().toStdString();
    int runs = 0;
    for (qsizetype k = 0; k < clean.size(); k += GetParam().every) {
        const Sent& target = clean.at(k);
        if (IsQuery(target.line) || !HasItsOwnErrorQuery(clean, k))
            continue;
        int line = 0;
        for (qsizetype i = 0; i <= k; ++i)
            line += clean.at(i).instrument == target.instrument ? 1 : 0;
        const std::string where = type.toStdString() + ": " + target.instrument.toStdString() + " lost line "
            + std::to_string(line) + " \"" + target.line.toStdString() + "\"";
        HealBench();
        Instrument(target.instrument).LoseMessages(line, 2);
        const QList<Sent> sent = Go();
        ++runs;
        const QString status = CurrentTest->Status();
        const QString reason = RunEndReason();
        if (status == QLatin1String("PASS")) {
            EXPECT_GE(LinesOf(sent, target.instrument).count(target.line),
                      LinesOf(clean, target.instrument).count(target.line))
                << where << ": PASS, but the instrument never took the line\n" << TrafficText(sent);
        } else {
            EXPECT_EQ(status.toStdString(), "ABORTED") << where;
            EXPECT_TRUE(reason.contains(target.instrument, Qt::CaseInsensitive))
                << where << ": " << reason.toStdString();
        }
    }
    HealBench();
    RecordProperty("runs", runs);
}

// The lines choosing a type sends (the source's synchronisation, mode and
// limit, the mains measurement) are sent outside any run: a refusal of one
// of them is not lost when the next run starts. That run is refused before
// its first command, with the instrument's reply; the bench received
// nothing of the test.
TEST_P(FaultSweep, ARefusedTypeSelectionLineRefusesTheNextRun)
{
    const QString type = QString::fromLatin1(GetParam().text);
    // Another type first, so that choosing this one sends its lines.
    const QString other = type == QLatin1String("AC VOLTAGE DIPS") ? QStringLiteral("AC VOLTAGE VARIATIONS")
                                                                  : QStringLiteral("AC VOLTAGE DIPS");
    auto choose = [&] {
        SelectType(other);
        HealBench();
        transcript->Clear();
    };
    auto prepare = [&] { benchtest::MakeShortestTest(type); };
    choose();
    if (HasFatalFailure())
        return;
    SelectType(type);
    QList<Sent> selection;
    for (const sim::SimTranscript::Line& line : transcript->Lines())
        selection << Sent{line.instrument, line.line};
    ASSERT_FALSE(selection.isEmpty()) << type.toStdString();
    prepare();
    ASSERT_FALSE(Go().isEmpty());
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << RunEndReason().toStdString();

    int runs = 0;
    for (qsizetype k = 0; k < selection.size(); ++k) {
        const Sent& target = selection.at(k);
        if (IsErrorQuery(target.line) || IsQuery(target.line))
            continue;
        int line = 0;
        for (qsizetype i = 0; i <= k; ++i)
            line += selection.at(i).instrument == target.instrument ? 1 : 0;
        const std::string where = type.toStdString() + ": " + target.instrument.toStdString() + " refused line "
            + std::to_string(line) + " \"" + target.line.toStdString() + "\" of the type's selection";
        choose();
        Instrument(target.instrument).SetFaultAt(line, Fault::Refuse);
        SelectType(type);
        prepare();
        const QList<Sent> sent = Go();
        ++runs;
        const QString reason = RunEndReason();
        EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where << ": " << reason.toStdString();
        EXPECT_TRUE(reason.contains(target.instrument + QStringLiteral(" refused the command"), Qt::CaseInsensitive))
            << where << ": " << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("Data out of range"))) << where << ": " << reason.toStdString();
        for (const Sent& one : sent)
            EXPECT_TRUE(IsQuery(one.line) || IsErrorQuery(one.line))
                << where << ": \"" << one.line.toStdString() << "\" went to the " << one.instrument.toStdString();
        // Choosing the type again, on a bench that takes its lines, runs.
        choose();
        SelectType(type);
        prepare();
        Go();
        EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << RunEndReason().toStdString();
    }
    EXPECT_GT(runs, 0) << type.toStdString();
    HealBench();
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

std::string TypeName(const ::testing::TestParamInfo<SweptType>& info) { return TypeTestName(info.param.text); }

INSTANTIATE_TEST_SUITE_P(ShippedTypes, FaultSweep, ::testing::ValuesIn(kSwept), TypeName);

// The types whose runs load a list into the source.
class SourceListRuns : public FaultSweep {};

// A run starts from the values the operator set, in the form a fresh load
// sends them: the small test's one event, as the source's list count, in
// every run, whatever the run values looked like after the last one.
TEST_P(SourceListRuns, EachRunSendsTheSmallTestsOneEventAsTheListCount)
{
    SmallTestOf(QString::fromLatin1(GetParam().text));
    if (HasFatalFailure())
        return;
    for (const char* run : {"first run", "second run"}) {
        QList<QByteArray> counts;
        for (const Sent& one : Go())
            if (one.line.startsWith("LIST:COUNT "))
                counts << one.line.trimmed();
        EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << run << ": " << RunEndReason().toStdString();
        EXPECT_EQ(counts, QList<QByteArray>{"LIST:COUNT 1"}) << run;
    }
}

const SweptType kListTypes[] = {
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", 1},
    {"AC VOLTAGE VARIATIONS", 1},
    {"DC VOLTAGE VARIATIONS", 1},
};

INSTANTIATE_TEST_SUITE_P(ShippedTypes, SourceListRuns, ::testing::ValuesIn(kListTypes), TypeName);

} // namespace
