#include "FaultedSweepBench.h"

#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

// A front end that swallows a write while it answers what follows loses a
// line no error query can tell: the source's list start, the switch's start,
// a setting the run reads back. A step counts only once the instrument was
// seen running it, and a setting only once it reads back as set: a lost line
// goes again, and a run whose instrument still did not take it never ends
// PASS, but with a communications error that names the line.
namespace {

using benchtest::RunEndReason;
using namespace sweeptest;

struct LostLine {
    const char* type;
    const char* instrument; // "AC switch" or "AC source"
    const char* line;       // the lost line begins so
    int times;              // how many of its sends are lost
    // What the run's reason names, the words quoted; empty: the run passes.
    const char* named;
};

void PrintTo(const LostLine& c, std::ostream* out)
{
    *out << c.type << ", the " << c.instrument << " losing " << c.times << " send(s) of \"" << c.line << "\"";
}

// The events or lists of the small test made long enough that the first
// question after their start comes before they could have ended.
void LengthenTheStep()
{
    for (const char* id : {"TINTERVAL", "T2"}) {
        if (!CurrentTest->IsMultiParam(QString::fromLatin1(id)))
            continue;
        const auto entry = CurrentTest->Item(QString::fromLatin1(id))->Item(1);
        entry->SetInitialValue(QStringLiteral("3"));
        entry->SetCurrValue(QStringLiteral("3"));
    }
}

class StepsSeenRunning : public FaultedSweepBench, public ::testing::WithParamInterface<LostLine> {
protected:
    void SetUp() override
    {
        FaultedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        // A source asked for a slew list it does not hold (the list line was
        // lost) answers an empty line, which answers no query: its reads are
        // waited out on the sweep clock at once, as those of an instrument a
        // fault left silent.
        WaitOutReadsOf([this](const QString& instrument) {
            if (Instrument(instrument).FaultLeftUnanswered())
                return true;
            if (instrument != QLatin1String("AC source"))
                return false;
            const QList<QByteArray> got = acSource.Received();
            return !got.isEmpty() && got.last().trimmed() == "LIST:VOLT:SLEW?" && acSource.ListSlew().isEmpty();
        });
    }

    // How many runs of events or lists the instrument started.
    int Runs(const QString& instrument) const
    {
        return instrument == QLatin1String("AC switch") ? acSwitch.Starts() : acSource.ListStarts();
    }

    // How long the instrument's events or list of the last run take.
    double RunSeconds(const QString& instrument) const
    {
        if (instrument == QLatin1String("AC switch"))
            return acSwitch.Count() * acSwitch.Interval() * acSwitch.MainsPeriodSeconds();
        double dwell = 0;
        for (const QString& item : acSource.ListDwell())
            dwell += item.toDouble();
        return dwell * acSource.ListCount();
    }
};

TEST_P(StepsSeenRunning, ALostLineGoesAgainAndARunWithoutItNeverPasses)
{
    const LostLine c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString instrument = QString::fromLatin1(c.instrument);
    ChooseSmallTest(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    LengthenTheStep();
    HealBench();
    const int runsBefore = Runs(instrument);
    const QList<Sent> clean = Go();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << RunEndReason().toStdString();
    const int cleanRuns = Runs(instrument) - runsBefore;
    ASSERT_GE(cleanRuns, 1) << where;
    // The first question after the start comes 200 ms (the switch) or 2 s
    // (the source) after it: the step lasts longer.
    ASSERT_GT(RunSeconds(instrument), 2.5) << where;

    HealBench();
    Instrument(instrument).LoseMessagesStartingWith(c.line, c.times);
    const int lostBefore = Instrument(instrument).MessagesLost();
    const int runsBeforeLoss = Runs(instrument);
    const QList<Sent> sent = Go();
    const QString status = CurrentTest->Status();
    const QString reason = RunEndReason();
    EXPECT_EQ(Instrument(instrument).MessagesLost() - lostBefore, c.times)
        << where << ": the loss did not strike as set\n" << TrafficText(sent);
    if (!*c.named) {
        // Sent again, the line reached the instrument, which ran the step.
        EXPECT_EQ(status.toStdString(), "PASS") << where << ": " << reason.toStdString() << "\n" << TrafficText(sent);
        EXPECT_EQ(Runs(instrument) - runsBeforeLoss, cleanRuns) << where << "\n" << TrafficText(sent);
        const auto taken = [&](const QList<Sent>& lines) {
            const QList<QByteArray> got = LinesOf(lines, instrument);
            return std::count_if(got.cbegin(), got.cend(), [&](const QByteArray& line) { return line.startsWith(c.line); });
        };
        EXPECT_EQ(taken(sent), taken(clean)) << where << ": the instrument did not take the line\n" << TrafficText(sent);
    } else {
        EXPECT_EQ(status.toStdString(), "ABORTED") << where << ": " << reason.toStdString() << "\n"
                                                   << TrafficText(sent);
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Communications error: the ") + instrument)) << where << ": "
                                                                                                 << reason.toStdString();
        EXPECT_TRUE(reason.contains(QLatin1Char('"') + QString::fromLatin1(c.named))) << where << ": "
                                                                                      << reason.toStdString();
        // The step the instrument did not take ran nothing.
        EXPECT_EQ(Runs(instrument) - runsBeforeLoss, 0) << where << "\n" << TrafficText(sent);
    }
    HealBench();
}

const LostLine kLostLines[] = {
    {"AC VOLTAGE VARIATIONS", "AC source", "INIT:IMM", 1, ""},
    {"AC VOLTAGE VARIATIONS", "AC source", "INIT:IMM", 2, "INIT:IMM\""},
    {"DC VOLTAGE VARIATIONS", "AC source", "INIT:IMM", 2, "INIT:IMM\""},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "INIT:IMM", 1, ""},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "INIT:IMM", 2, "INIT:IMM\""},
    {"AC VOLTAGE VARIATIONS", "AC source", "LIST:VOLT:SLEW ", 1, ""},
    {"AC VOLTAGE VARIATIONS", "AC source", "LIST:VOLT:SLEW ", 2, "LIST:VOLT:SLEW MAX,MAX,"},
    {"DC VOLTAGE VARIATIONS", "AC source", "LIST:VOLT:SLEW ", 2, "LIST:VOLT:SLEW MAX,MAX,"},
    {"AC VOLTAGE DIPS", "AC switch", ":INIT", 1, ""},
    {"AC VOLTAGE DIPS", "AC switch", ":INIT", 2, ":INIT\""},
    {"AC VOLTAGE SHORT INTERRUPTIONS", "AC switch", ":INIT", 2, ":INIT\""},
    {"AC VOLTAGE DIPS (PHASE TO PHASE)", "AC switch", ":INIT", 2, ":INIT\""},
};

std::string LostLineName(const ::testing::TestParamInfo<LostLine>& info)
{
    std::string line;
    for (const char ch : std::string(info.param.line))
        if (std::isalpha(static_cast<unsigned char>(ch)))
            line += ch;
    return TypeTestName(info.param.type) + "_" + line + "Lost" + std::to_string(info.param.times);
}

INSTANTIATE_TEST_SUITE_P(LostLines, StepsSeenRunning, ::testing::ValuesIn(kLostLines), LostLineName);

// Nothing lost, every answer late by 300 to 900 ms, passing on the program's
// clock: the instrument is seen running each step as it runs it, and no line
// goes to it twice.
class StepsSeenRunningLate : public StepsSeenRunning {
protected:
    StepsSeenRunningLate() { SkipReplyDelays(clock); }

    void TearDown() override
    {
        acSwitch.SetNextReplyDelays({});
        acSource.SetNextReplyDelays({});
        StepsSeenRunning::TearDown();
    }
};

TEST_P(StepsSeenRunningLate, ALateInstrumentGetsTheLinesOfAnInstantOne)
{
    const LostLine c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString instrument = QString::fromLatin1(c.instrument);
    ChooseSmallTest(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    LengthenTheStep();
    // A run first, so that the instant run and the late one find the
    // instruments holding the same (what the drivers read back of a setting
    // the instrument already showed it holds is not asked again).
    HealBench();
    Go();
    HealBench();
    const QList<QByteArray> instant = LinesOf(Go(), instrument);
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << RunEndReason().toStdString();

    HealBench();
    QList<int> late;
    for (int i = 0; i < 2000; ++i)
        late << 300 + (i * 137) % 601;
    Instrument(instrument).SetNextReplyDelays(late);
    const QList<Sent> sent = Go();
    EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << RunEndReason().toStdString();
    // How often a busy instrument is asked depends on how late it answers;
    // every other line goes as often as to the instant one.
    const auto withoutPolls = [](QList<QByteArray> lines) {
        lines.removeIf([](const QByteArray& line) {
            return IsErrorQuery(line) || line == "*OPC?" || line == "TRIG:STAT?";
        });
        return lines;
    };
    EXPECT_EQ(withoutPolls(LinesOf(sent, instrument)), withoutPolls(instant)) << where << "\n" << TrafficText(sent);
    HealBench();
}

const LostLine kLateInstruments[] = {
    {"AC VOLTAGE VARIATIONS", "AC source", "", 0, ""},
    {"DC VOLTAGE VARIATIONS", "AC source", "", 0, ""},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "", 0, ""},
    {"AC VOLTAGE DIPS", "AC switch", "", 0, ""},
    {"AC VOLTAGE DIPS (STANDARD STEP)", "AC switch", "", 0, ""},
    {"AC VOLTAGE SHORT INTERRUPTIONS", "AC switch", "", 0, ""},
    {"AC VOLTAGE DIPS (PHASE TO PHASE)", "AC switch", "", 0, ""},
    // The source sets the limits these read back.
    {"AC VOLTAGE DIPS", "AC source", "", 0, ""},
    {"POWER MAGNETICS CONTINUOUS", "AC source", "", 0, ""},
    {"POWER MAGNETICS BURST", "AC source", "", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(LateBy300To900Ms, StepsSeenRunningLate, ::testing::ValuesIn(kLateInstruments),
                         [](const ::testing::TestParamInfo<LostLine>& info) {
                             return TypeTestName(info.param.type) + "_"
                                 + (QLatin1String(info.param.instrument) == QLatin1String("AC switch") ? "Switch"
                                                                                                     : "Source");
                         });

// A range the run sets is read back before the run works its current limit
// out from it: a range line the source lost goes again with its pair line,
// and a source still on another range ends the run naming the line, before
// the switch runs a step on the wrong range.
struct LostRange {
    const char* type;
    int times; // how many sends of the range line are lost
    bool passes;
};

void PrintTo(const LostRange& c, std::ostream* out)
{
    *out << c.type << ", the AC source losing " << c.times << " send(s) of its range line";
}

class RangeSeenSet : public FaultedSweepBench, public ::testing::WithParamInterface<LostRange> {};

TEST_P(RangeSeenSet, ALostRangeGoesAgainAndARunOnAnotherRangeNeverPasses)
{
    const LostRange c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString source = QStringLiteral("AC source");
    ChooseSmallTest(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    HealBench();
    const int fullRange = acSource.Range();
    const QList<QByteArray> clean = LinesOf(Go(), source);
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << RunEndReason().toStdString();
    const int cleanRange = acSource.Range();
    const auto ranges = [](const QList<QByteArray>& lines) {
        return std::count_if(lines.cbegin(), lines.cend(),
                             [](const QByteArray& line) { return line.startsWith("VOLT:RANG "); });
    };
    // The test runs on a range other than the one the source starts on.
    ASSERT_NE(cleanRange, fullRange) << where;
    ASSERT_GE(ranges(clean), 1) << where;

    HealBench();
    acSource.LoseMessagesStartingWith("VOLT:RANG ", c.times);
    const int startsBefore = acSwitch.Starts();
    const QList<Sent> sent = Go();
    const QString reason = RunEndReason();
    const QList<QByteArray> got = LinesOf(sent, source);
    if (c.passes) {
        EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << reason.toStdString() << "\n"
                                                             << TrafficText(sent);
        EXPECT_EQ(acSource.Range(), cleanRange) << where;
        EXPECT_EQ(ranges(got), ranges(clean)) << where << "\n" << TrafficText(sent);
        // The current limit is that of the range the source is on.
        const auto limits = [](const QList<QByteArray>& lines) {
            QList<QByteArray> kept;
            for (const QByteArray& line : lines)
                if (line.startsWith("SOUR:CURR ") || line.startsWith(":SOUR:CURR ") || line.startsWith("CURR "))
                    kept << line;
            return kept;
        };
        EXPECT_EQ(limits(got), limits(clean)) << where << "\n" << TrafficText(sent);
    } else {
        EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where << ": " << reason.toStdString();
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Communications error: the AC source")))
            << where << ": " << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("\"VOLT:RANG %1\"").arg(cleanRange)))
            << where << ": " << reason.toStdString();
        EXPECT_EQ(acSwitch.Starts(), startsBefore) << where << ": a step ran on the wrong range";
    }
    HealBench();
}

const LostRange kLostRanges[] = {
    {"AC VOLTAGE DIPS", 1, true},
    {"AC VOLTAGE DIPS", 2, false},
    {"AC VOLTAGE SHORT INTERRUPTIONS", 1, true},
    {"AC VOLTAGE SHORT INTERRUPTIONS", 2, false},
};

INSTANTIATE_TEST_SUITE_P(LostRanges, RangeSeenSet, ::testing::ValuesIn(kLostRanges),
                         [](const ::testing::TestParamInfo<LostRange>& info) {
                             return TypeTestName(info.param.type) + "_Lost" + std::to_string(info.param.times);
                         });

} // namespace
