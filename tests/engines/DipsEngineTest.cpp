/*
 * Runs CTavo_Dash11_Engine on simulated instruments and compares the command lines it sends.
 * MakeDipsTest builds a new current test, then InterpretVariationstoCommands is called either with
 * "ALL" for the whole step or with a single variation and its value. Lines() gives the traffic of
 * both instruments in order, marked "SRC " and "SW ", while SourceLines() and SwitchLines() give
 * one side without the mark. The order matters as much as the content: in a whole step the source
 * is set and switched on before the switch gets its first command.
 */
#include "PowerQualityBench.h"

#include "vantor/engines/CTavo_Dash11_Engine.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

namespace {

using enginetest::PowerQualityBench;

class DipsEngine : public PowerQualityBench {
protected:
    // A dips test: VOLTAGE, ANGLE, PHASE SELECTION, NUMBER OF EVENTS 3,
    // TEVENT 10 periods, TINTERVAL 1 s, Unom 230 (unless left out).
    void MakeDipsTest(const QString& typeText, const QString& voltage, const QString& voltageUnits,
                      const QString& angle, const QString& phase, bool withUnom = true,
                      const QString& teventUnits = "Periods")
    {
        // The type text matters to the result: VoltageRules shows the same 50 in V sent as 115 V
        // under a dips type.
        NewTest(typeText, 10);
        AddValue("VOLTAGE", voltage, voltageUnits);
        AddValue("ANGLE", angle, "deg");
        AddStates("PHASE SELECTION", {phase});
        AddValue("NUMBER OF EVENTS", "3", "");
        AddValue("TEVENT", "10", teventUnits);
        AddValue("TINTERVAL", "1", "sec");
        if (withUnom)
            AddGeneral("Unom", "230");
        // Marked last, once the test is complete, so that the lines read later come from the
        // engine call.
        Mark();
    }
    // The switch angles sent (":TPHASE" values).
    static QStringList Angles(const QStringList& switchLines)
    {
        QStringList angles;
        for (const QString& line : switchLines)
            if (line.startsWith(":TPHASE"))
                angles << line.mid(7).trimmed();
        return angles;
    }
    CTavo_Dash11_Engine engine;
};

TEST_F(DipsEngine, WholeStepSetsTheSourceFirstThenAngleCountTimingAndPhase)
{
    MakeDipsTest("AC VOLTAGE DIPS", "50", "%", "90", "PHASE B");
    engine.InterpretVariationstoCommands("ALL", "ALL");
    const QStringList lines = Lines();
    // Percent of Unom: 115 V in the 135 V range, limit 3 A x 1000 / 135.
    const QStringList sourceFirst = {"SRC VOLT:RANG 135", "SRC SOUR:CURR  22", "SRC :SOUR:VOLT 115.0",
                                     "SRC :OUTP 1;*WAI"};
    qsizetype at = 0;
    for (const QString& expected : sourceFirst) {
        // Each search starts where the last one ended, so the four lines must come in this order,
        // though others may stand between them. A missing line gives -1 and stops the test at the
        // assertion.
        at = lines.indexOf(expected, at);
        ASSERT_GE(at, 0) << expected.toStdString();
    }
    // Here at is the position of the output command. If the switch line were missing, indexOf
    // would give -1 and the check would fail as well.
    EXPECT_LT(at, lines.indexOf("SW :TRIG SYNC"));
    QStringList switchLines;
    for (const QString& line : lines)
        if (line.startsWith("SW "))
            switchLines << line.mid(3);
    // Ten periods of 20 ms make the .2 of TEVENT, and the interval of 1 s becomes 50 for TREP. For
    // phase B the angle is sent twice: first 90 as given, then 90 + 240 = 330 once phases A and C
    // are disabled.
    EXPECT_EQ(switchLines, (QStringList{":TRIG SYNC", ":PHASE:ENABLE ALLPH", ":TPHASE  90", ":TEST:COUNT 3",
                                        ":TEST:COUNT?", ":TREP 50", ":TEVENT  .2", ":PHASE:ENABLE ALLPH",
                                        ":PHASE:DISABLE PHA",
                                        ":PHASE:DISABLE PHC", ":STAICPWR MAINS", ":TPHASE  330"}));
    // Source phases at 0, 120, 240 and the rounded voltage on each.
    for (const char* expected : {":PHAS 0", ":PHAS 120", ":PHAS 240"})
        EXPECT_TRUE(lines.contains(QStringLiteral("SRC ") + expected)) << expected;
    // One setting before the output is switched on and one for each of the three phases; they look
    // alike because 115 is already a whole number.
    EXPECT_EQ(lines.count("SRC :SOUR:VOLT 115.0"), 4);
}

// The first angle is the one given, the second is shifted for the selected phase: B adds 240 and C
// adds 120, less 360 where needed, so C at 300 gives 420 - 360 = 60. Phase A and all phases repeat
// the angle, and NEUTRAL sends none.
TEST_F(DipsEngine, WholeStepAnglesByPhaseState)
{
    struct Case {
        const char* phase;
        const char* angle;
        QStringList angles;
        bool disables;
    };
    const Case cases[] = {
        {"PHASE B", "90", {"90", "330"}, true},
        {"PHASE C", "300", {"300", "60"}, true},
        {"PHASE A", "90", {"90", "90"}, true},
        {"ALL PHASES", "90", {"90", "90"}, false},
        {"NEUTRAL", "90", {}, false},
    };
    for (const Case& c : cases) {
        MakeDipsTest("AC VOLTAGE DIPS", "50", "%", c.angle, c.phase);
        engine.InterpretVariationstoCommands("ALL", "ALL");
        const QStringList sw = SwitchLines();
        EXPECT_EQ(Angles(sw), c.angles) << c.phase;
        EXPECT_EQ(sw.contains(":STAICPWR MAINS"), c.disables) << c.phase;
        // A single phase is selected by enabling all of them and disabling the other two.
        EXPECT_EQ(sw.filter(":PHASE:DISABLE").size(), c.disables ? 2 : 0) << c.phase;
    }
}

TEST_F(DipsEngine, VariationByVariationTable)
{
    struct Case {
        const char* id;
        const char* value;
        const char* phase;
        QStringList switchLines;
    };
    // The "angle" row shows that the case of the name does not matter. 360 becomes 0 for phase B
    // but stays 360 for A and ALL. Halves go to the even number: 22.5 gives 22, 23.5 gives 24 and
    // a count of 2.5 gives 2, while the repetition rate keeps its fraction. TEVENT ignores the 99
    // passed in and takes both times from the test's own parameters.
    const Case cases[] = {
        {"ANGLE", "90", "PHASE B", {":TRIG SYNC", ":PHASE:ENABLE ALLPH", ":TPHASE  90"}},
        {"angle", "360", "PHASE B", {":TRIG SYNC", ":PHASE:ENABLE ALLPH", ":TPHASE  0"}},
        {"ANGLE", "360", "PHASE A", {":TRIG SYNC", ":PHASE:ENABLE ALLPH", ":TPHASE  360"}},
        {"ANGLE", "360", "ALL", {":TRIG SYNC", ":PHASE:ENABLE ALLPH", ":TPHASE  360"}},
        {"ANGLE", "22.5", "PHASE A", {":TRIG SYNC", ":PHASE:ENABLE ALLPH", ":TPHASE  22"}},
        {"ANGLE", "23.5", "PHASE A", {":TRIG SYNC", ":PHASE:ENABLE ALLPH", ":TPHASE  24"}},
        {"COUNT", "2.5", "PHASE A", {":TEST:COUNT 2", ":TEST:COUNT?"}},
        {"Number of Events", "7", "PHASE A", {":TEST:COUNT 7", ":TEST:COUNT?"}},
        {"Repetition Rate", "2.5", "PHASE A", {":TREP 2.5"}},
        {"PERIOD", "4", "PHASE A", {":TREP 4"}},
        {"TEVENT", "99", "PHASE A", {":TREP 50", ":TEVENT  .2"}},
        {"PHASE SELECTION", "PHASE C", "PHASE C",
         {":PHASE:ENABLE ALLPH", ":PHASE:DISABLE PHA", ":PHASE:DISABLE PHB", ":STAICPWR MAINS", ":TPHASE  210"}},
        {"POLARITY", "1", "PHASE A", {}},
        {"COUPLER", "1", "PHASE A", {}},
        {"BURST FREQUENCY", "1", "PHASE A", {}},
        {"FREQUENCY", "1", "PHASE A", {}},
        {"SOMETHING ELSE", "1", "PHASE A", {}},
    };
    for (const Case& c : cases) {
        MakeDipsTest("AC VOLTAGE SOMETHING", "50", "%", "90", c.phase);
        engine.InterpretVariationstoCommands(c.id, c.value);
        const QStringList lines = Lines();
        QStringList sw;
        for (const QString& line : lines)
            if (line.startsWith("SW "))
                sw << line.mid(3);
        EXPECT_EQ(sw, c.switchLines) << c.id << " " << c.value;
        // Only the voltage and the whole step touch the source.
        EXPECT_TRUE(lines.filter("SRC :SOUR:VOLT").isEmpty()) << c.id;
    }
}

TEST_F(DipsEngine, EventDurationFromTheTeventUnits)
{
    struct Case {
        const char* units;
        const char* expected;
    };
    // The same 10 is .2 s as periods, 10 s as seconds and .01 s as either spelling of
    // milliseconds.
    for (const Case& c : {Case{"Periods", ":TEVENT  .2"}, Case{"sec", ":TEVENT  10"}, Case{"ms", ":TEVENT  .01"}, Case{"msec", ":TEVENT  .01"}}) {
        MakeDipsTest("AC VOLTAGE SOMETHING", "50", "%", "90", "PHASE A", true, c.units);
        engine.InterpretVariationstoCommands("TEVENT", "10");
        // value(0) gives an empty text when no such line was sent, so the case fails without
        // reading past the end.
        EXPECT_EQ(SwitchLines().filter(":TEVENT").value(0), QString::fromLatin1(c.expected)) << c.units;
    }
}

TEST_F(DipsEngine, VoltageRules)
{
    struct Case {
        const char* type;
        const char* units;
        const char* value;
        bool unom;
        const char* sent;
    };
    // In the standard step row the unit is V, yet 50 is taken as percent of Unom: 230 x 50 / 100 =
    // 115. Only the last row sends its volts as given, with the fraction kept.
    const Case cases[] = {
        {"AC VOLTAGE SOMETHING", "%", "0", false, ":SOUR:VOLT 0.0"},  // percent 0 never reads Unom
        {"AC VOLTAGE SOMETHING", "%", "50", true, ":SOUR:VOLT 115.0"},
        {"VOLTAGE DIPS (STANDARD STEP)", "V", "50", true, ":SOUR:VOLT 115.0"},
        {"AC VOLTAGE SOMETHING", "V", "57.5", true, ":SOUR:VOLT 57.5"},
    };
    for (const Case& c : cases) {
        // The table has the units before the value and MakeDipsTest wants the value first; both
        // are plain texts, so the compiler would not notice a swap.
        MakeDipsTest(c.type, c.value, c.units, "0", "PHASE A", c.unom);
        engine.InterpretVariationstoCommands("VOLTAGE", c.value);
        const QStringList src = SourceLines();
        EXPECT_TRUE(src.contains(c.sent)) << c.type << " " << c.value << ": " << src.join(" | ").toStdString();
        EXPECT_TRUE(src.contains(":OUTP 1;*WAI")) << c.value;
    }
}

// 57.5 goes out once unrounded, and then as 58.0 for each of the three phases.
TEST_F(DipsEngine, WholeStepSendsTheRoundedVoltageToEachPhase)
{
    MakeDipsTest("AC VOLTAGE DIPS", "57.5", "V", "0", "PHASE A");
    engine.InterpretVariationstoCommands("ALL", "ALL");
    const QStringList src = SourceLines();
    EXPECT_EQ(src.count(":SOUR:VOLT 57.5"), 1);
    EXPECT_EQ(src.count(":SOUR:VOLT 58.0"), 3);
}

TEST_F(DipsEngine, VoltageAboveTheTopRangeIsNotSentAndAbortsTheRun)
{
    // The answer is queued before the call because the engine shows its message while the call is
    // running.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    MakeDipsTest("AC VOLTAGE DIPS", "400", "V", "0", "PHASE A");
    engine.InterpretVariationstoCommands("ALL", "ALL");
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.filter("SRC :SOUR:VOLT").isEmpty()) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.filter("SRC :OUTP 1").isEmpty());
    // The refusal stops the whole step, so the switch gets nothing either.
    EXPECT_TRUE(lines.filter("SW ").isEmpty());
    EXPECT_EQ(CurrentTest->Status(), "ABORTED");
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_EQ(Shown().size(), 1);
}

} // namespace
