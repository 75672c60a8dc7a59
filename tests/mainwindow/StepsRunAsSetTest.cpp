#include "FaultedSweepBench.h"

#include "common/NumberText.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

// A step counts only when the instrument ran what was set. The lines that
// decide a step's length and limit (a count, the dwells, the list's start,
// the current limit) are lost on their way while the instrument answers what
// follows, once or on every send, and the instrument holds what an earlier,
// longer or other run left: a line the instrument does not show it took goes
// again while nothing of the step has run, and a run whose instrument still
// did not take it, or whose step ran longer than its own length, never ends
// PASS, but with a communications error that names the line.
namespace {

using benchtest::RunEndReason;
using namespace sweeptest;

struct HeldLine {
    const char* type;
    const char* instrument; // "AC switch" or "AC source"
    const char* held;       // what the instrument holds: "count", "dwell" or "limit"
    const char* parameter;  // the test's value set otherwise in the earlier run; empty: none
    const char* earlier;    // its value there
    const char* now;        // and in this run
    const char* line;       // the lost line begins so
    int times;              // how many of its sends are lost
    // A run that passes: what the instrument holds after it. One that does
    // not: what its reason names after "carried out the command ".
    const char* expected;
    bool passes;
    int runs; // the step's runs the instrument that times it started in this run
};

void PrintTo(const HeldLine& c, std::ostream* out)
{
    *out << c.type << ", the " << c.instrument << " losing " << c.times << " send(s) of \"" << c.line << "\"";
    if (*c.parameter)
        *out << ", " << c.parameter << " " << c.earlier << " in the run before and " << c.now << " in this one";
}

class StepsRunAsSet : public FaultedSweepBench, public ::testing::WithParamInterface<HeldLine> {
protected:
    int Runs(const QString& instrument) const
    {
        return instrument == QLatin1String("AC switch") ? acSwitch.Starts() : acSource.ListStarts();
    }

    // What the instrument holds of `what`, as a line would set it.
    QString Held(const QString& instrument, const QString& what) const
    {
        if (what == QLatin1String("count"))
            return QString::number(instrument == QLatin1String("AC switch") ? acSwitch.Count() : acSource.ListCount());
        if (what == QLatin1String("dwell"))
            return acSource.ListDwell().join(QLatin1Char(','));
        return numtext::PlainText(acSource.CurrentLimit());
    }

    void Set(const char* parameter, const char* value)
    {
        const auto entry = CurrentTest->Item(QString::fromLatin1(parameter))->Item(1);
        entry->SetInitialValue(QString::fromLatin1(value));
        entry->SetCurrValue(QString::fromLatin1(value));
    }
};

TEST_P(StepsRunAsSet, AStepTheInstrumentRanOtherThanSetNeverPasses)
{
    const HeldLine c = GetParam();
    const std::string where = testing::PrintToString(c);
    const QString instrument = QString::fromLatin1(c.instrument);
    ChooseSmallTest(QString::fromLatin1(c.type));
    if (HasFatalFailure())
        return;
    if (*c.parameter) {
        ASSERT_TRUE(CurrentTest->IsMultiParam(QString::fromLatin1(c.parameter))) << where;
        Set(c.parameter, c.earlier);
    }
    HealBench();
    Go();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << RunEndReason().toStdString();

    // Without a value of its own set otherwise, the run starts on the bench
    // as it was at power-on: the source on its full range and its limit.
    if (*c.parameter)
        Set(c.parameter, c.now);
    else
        HealBench();
    const QString driving = DrivingInstrument(QString::fromLatin1(c.type));
    Instrument(instrument).LoseMessagesStartingWith(c.line, c.times);
    const int lostBefore = Instrument(instrument).MessagesLost();
    const int runsBefore = Runs(driving);
    const QList<Sent> sent = Go();
    const QString status = CurrentTest->Status();
    const QString reason = RunEndReason();
    EXPECT_EQ(Instrument(instrument).MessagesLost() - lostBefore, c.times)
        << where << ": the loss did not strike as set\n" << TrafficText(sent);
    EXPECT_EQ(Runs(driving) - runsBefore, c.runs) << where << "\n" << TrafficText(sent);
    if (c.passes) {
        EXPECT_EQ(status.toStdString(), "PASS") << where << ": " << reason.toStdString() << "\n" << TrafficText(sent);
        EXPECT_EQ(Held(instrument, QString::fromLatin1(c.held)).toStdString(), c.expected) << where;
    } else {
        EXPECT_EQ(status.toStdString(), "ABORTED") << where << ": " << reason.toStdString() << "\n"
                                                   << TrafficText(sent);
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Communications error: the ") + instrument
                                      + QStringLiteral(" did not show that it carried out the command \"")
                                      + QString::fromLatin1(c.expected)))
            << where << ": " << reason.toStdString();
    }
    HealBench();
}

const HeldLine kHeldLines[] = {
    // The switch's count, held from a run of more events, and of fewer.
    {"AC VOLTAGE DIPS", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 0, "1", true, 1},
    {"AC VOLTAGE DIPS", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 1, "1", true, 1},
    {"AC VOLTAGE DIPS", "AC switch", "count", "Number of Events", "1", "10", ":TEST:COUNT ", 1, "10", true, 1},
    {"AC VOLTAGE DIPS", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 2,
     ":TEST:COUNT 1\" (sent twice; \":TEST:COUNT?\" read back \"3\"", false, 0},
    {"AC VOLTAGE DIPS (STANDARD STEP)", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 1, "1",
     true, 1},
    {"AC VOLTAGE DIPS (STANDARD STEP)", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 2,
     ":TEST:COUNT 1\" (sent twice; \":TEST:COUNT?\" read back \"3\"", false, 0},
    {"AC VOLTAGE SHORT INTERRUPTIONS", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 1, "1",
     true, 1},
    {"AC VOLTAGE SHORT INTERRUPTIONS", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 2,
     ":TEST:COUNT 1\" (sent twice; \":TEST:COUNT?\" read back \"3\"", false, 0},
    {"AC VOLTAGE DIPS (PHASE TO PHASE)", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 1, "1",
     true, 1},
    {"AC VOLTAGE DIPS (PHASE TO PHASE)", "AC switch", "count", "Number of Events", "3", "1", ":TEST:COUNT ", 2,
     ":TEST:COUNT 1\" (sent twice; \":TEST:COUNT?\" read back \"3\"", false, 0},
    // The switch's interval (not read back) held from a longer run: its
    // events run past their own length.
    {"AC VOLTAGE DIPS", "AC switch", "count", "TINTERVAL", "3", "0.5", ":TREP ", 1, ":INIT\" (its events still ran",
     false, 1},
    // And from a shorter run: they end before their length.
    {"AC VOLTAGE DIPS", "AC switch", "count", "TINTERVAL", "0.5", "3", ":TREP ", 1, ":INIT\" (its events ended",
     false, 1},
    // The source's count, held from a run of more passes, and of fewer.
    {"AC VOLTAGE VARIATIONS", "AC source", "count", "Number of Events", "2", "1", "LIST:COUNT ", 0, "1", true, 1},
    {"AC VOLTAGE VARIATIONS", "AC source", "count", "Number of Events", "2", "1", "LIST:COUNT ", 1, "1", true, 1},
    {"AC VOLTAGE VARIATIONS", "AC source", "count", "Number of Events", "1", "10", "LIST:COUNT ", 1, "10", true, 1},
    {"AC VOLTAGE VARIATIONS", "AC source", "count", "Number of Events", "2", "1", "LIST:COUNT ", 2,
     "LIST:COUNT 1\" (sent twice; \"LIST:COUNT?\" read back \"2\"", false, 0},
    {"DC VOLTAGE VARIATIONS", "AC source", "count", "Number of Events", "2", "1", "LIST:COUNT ", 1, "1", true, 1},
    {"DC VOLTAGE VARIATIONS", "AC source", "count", "Number of Events", "2", "1", "LIST:COUNT ", 2,
     "LIST:COUNT 1\" (sent twice; \"LIST:COUNT?\" read back \"2\"", false, 0},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "count", "Number of Events", "2", "1", "LIST:COUNT ", 1, "1",
     true, 1},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "count", "Number of Events", "2", "1", "LIST:COUNT ", 2,
     "LIST:COUNT 1\" (sent twice; \"LIST:COUNT?\" read back \"2\"", false, 0},
    // The source's dwells, held from a list of the same length of items.
    {"AC VOLTAGE VARIATIONS", "AC source", "dwell", "TINTERVAL", "3", "0.5", "LIST:DWELL ", 1,
     "0.005,0.005,0.01,0.1,0.01,0.5", true, 1},
    {"AC VOLTAGE VARIATIONS", "AC source", "dwell", "TINTERVAL", "3", "0.5", "LIST:DWELL ", 2,
     "LIST:DWELL 0.005,0.005,0.01,0.1,0.01,0.5\" (sent twice; \"LIST:DWELL?\" read back "
     "\"0.005,0.005,0.01,0.1,0.01,3\"",
     false, 0},
    {"DC VOLTAGE VARIATIONS", "AC source", "dwell", "TINTERVAL", "3", "0.5", "LIST:DWELL ", 1,
     "0.005,0.005,0.01,0.1,0.01,0.5", true, 1},
    {"DC VOLTAGE VARIATIONS", "AC source", "dwell", "TINTERVAL", "3", "0.5", "LIST:DWELL ", 2,
     "LIST:DWELL 0.005,0.005,0.01,0.1,0.01,0.5\" (sent twice", false, 0},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "dwell", "TINTERVAL", "3", "0.5", "LIST:DWELL ", 1,
     "0.1,0.5", true, 1},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "dwell", "TINTERVAL", "3", "0.5", "LIST:DWELL ", 2,
     "LIST:DWELL 0.1,0.5\" (sent twice; \"LIST:DWELL?\" read back \"0.1,3\"", false, 0},
    // A list shorter than the settling before the first question: only a
    // question right after its start sees it running.
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "count", "", "", "", "INIT:IMM", 1, "1", true, 1},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC source", "count", "", "", "", "INIT:IMM", 2,
     "INIT:IMM\" (sent twice; \"TRIG:STAT?\" read \"IDLE\"", false, 0},
    // The current limit of the range the run changes to, held from the one
    // the source was on.
    {"AC VOLTAGE DIPS", "AC source", "limit", "", "", "", "SOUR:CURR  22", 1, "22", true, 1},
    {"AC VOLTAGE DIPS", "AC source", "limit", "", "", "", "SOUR:CURR  22", 2,
     "SOUR:CURR  22\" (sent twice; \"SOUR:CURR?\" read back \"10.00\"", false, 0},
    {"AC VOLTAGE SHORT INTERRUPTIONS", "AC source", "limit", "", "", "", "SOUR:CURR  22", 1, "22", true, 1},
    {"AC VOLTAGE SHORT INTERRUPTIONS", "AC source", "limit", "", "", "", "SOUR:CURR  22", 2,
     "SOUR:CURR  22\" (sent twice; \"SOUR:CURR?\" read back \"10.00\"", false, 0},
};

std::string HeldLineName(const ::testing::TestParamInfo<HeldLine>& info)
{
    std::string line;
    for (const char ch : std::string(info.param.line))
        if (std::isalpha(static_cast<unsigned char>(ch)))
            line += ch;
    std::string parameter;
    if (*info.param.parameter) {
        for (const char ch : std::string(info.param.parameter))
            if (std::isalpha(static_cast<unsigned char>(ch)))
                parameter += ch;
        parameter += "_From" + std::to_string(static_cast<int>(std::stod(info.param.earlier) * 10));
    }
    return TypeTestName(info.param.type) + "_" + line + "Lost" + std::to_string(info.param.times)
        + (parameter.empty() ? "" : "_" + parameter);
}

INSTANTIATE_TEST_SUITE_P(HeldLines, StepsRunAsSet, ::testing::ValuesIn(kHeldLines), HeldLineName);

} // namespace
