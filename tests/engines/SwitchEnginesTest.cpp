/*
 * Checks the exact command lines that two engines send to the AC source and to the switch. Each
 * test builds a test table through the bench, calls the engine for a set-up, a single variation or
 * a whole run, and then compares the recorded lines, which carry an "SRC " or "SW " prefix and
 * stand in arrival order. The phase-to-phase engine also takes its voltages and angles from
 * TavoPtoP.INI, so those tests write that file before they call the engine.
 */
#include "PowerQualityBench.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/engines/CTavo_PtoP_Engine.h"
#include "vantor/links/CCommunications.h"
#include "vantor/engines/CTavo_ShortInterruptions_Engine.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QRegularExpression>

namespace {

using enginetest::PowerQualityBench;
using enginetest::WriteSettingsFile;

// Strips the prefix and keeps the order, so a result can be compared with a whole expected list,
// where an extra, absent or misplaced command fails the test.
QStringList Only(const QStringList& lines, const char* prefix)
{
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String(prefix)))
            out << line.mid(qsizetype(strlen(prefix)));
    return out;
}

// ---------------------------------------------------------------- short interruptions

class ShortInterruptions : public PowerQualityBench {
protected:
    // An empty interruptionType leaves the general parameter out altogether instead of adding it
    // with an empty value; the last case of SetUpBranches depends on that.
    void MakeTest(const QString& typeText, const QString& interruptionType, const QString& phase = "PHASE A",
                  const QString& angle = "0")
    {
        NewTest(typeText, 11);
        AddValue("ANGLE", angle, "deg");
        AddStates("PHASE SELECTION", {phase});
        AddValue("NUMBER OF EVENTS", "1", "");
        AddValue("TEVENT", "10", "Periods");
        AddValue("TINTERVAL", "1", "sec");
        if (!interruptionType.isEmpty())
            AddGeneral("INTERRUPTION TYPE", interruptionType);
        Mark();
    }
    CTavo_ShortInterruptions_Engine engine;
};

TEST_F(ShortInterruptions, SetUpBranches)
{
    struct Case {
        const char* type;
        const char* interruption;
        const char* operation;
        bool zeroVolts;
        const char* output;
    };
    // An open circuit is made by switching the output off, a short circuit by keeping the output
    // on at 0 V, and the short circuit runs under the DIPS operation although the test type is an
    // interruption. A dips test ignores "OPEN CIRCUIT" and keeps its voltage. With no interruption
    // type, neither an operation nor an output command is sent.
    const Case cases[] = {
        {"AC VOLTAGE DIPS SHORT", "OPEN CIRCUIT", ":OPERATION DIPS", false, ":OUTP 1;*WAI"},
        {"AC VOLTAGE SHORT INTERRUPTIONS", "Open circuit (high impedance)", ":OPERATION INTERRUPTION", true, ":OUTP 0"},
        {"AC VOLTAGE SHORT INTERRUPTIONS", "SHORT CIRCUIT", ":OPERATION DIPS", true, ":OUTP 1;*WAI"},
        {"AC VOLTAGE SHORT INTERRUPTIONS", "", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        MakeTest(c.type, c.interruption);
        engine.InitializeSequence();
        const QStringList lines = Lines();
        const QStringList sw = Only(lines, "SW ");
        const QStringList src = Only(lines, "SRC ");
        QStringList expectedSwitch{":POWER:SOURCE THREE", ":OUTPUT:POWER MAINS"};
        // The operation, when there is one, has to come between the mains selection and the normal
        // mode.
        if (c.operation)
            expectedSwitch << c.operation;
        expectedSwitch << ":MODE NORMAL";
        EXPECT_EQ(sw, expectedSwitch) << c.type << " / " << c.interruption;
        // The current limit of the present range comes right after the mode.
        EXPECT_EQ(src.filter("SOUR:CURR ").size(), c.zeroVolts ? 2 : 1) << c.interruption;
        EXPECT_EQ(src.contains(":SOUR:VOLT 0.0"), c.zeroVolts) << c.interruption;
        // A null output means that no :OUTP line may appear at all, on or off.
        if (c.output)
            EXPECT_TRUE(src.contains(c.output)) << c.interruption;
        else
            EXPECT_TRUE(src.filter(":OUTP ").isEmpty()) << src.join(" | ").toStdString();
        // Switch settings after the limit: lines are in arrival order.
        EXPECT_LT(lines.indexOf(QRegularExpression("SRC SOUR:CURR.*")), lines.indexOf("SW :POWER:SOURCE THREE"));
    }
}

TEST_F(ShortInterruptions, SourceReportingNoRangeGetsNoCurrentLimit)
{
    // A range of 0 gives the engine nothing to derive a current limit from. It must then leave the
    // limit out, yet carry on with the zero voltage and the switch settings.
    source.replaced.insert("VOLT:RANG?", "0");
    MakeTest("AC VOLTAGE SHORT INTERRUPTIONS", "OPEN CIRCUIT");
    engine.InitializeSequence();
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.filter("SOUR:CURR").isEmpty());
    EXPECT_TRUE(lines.contains("SRC :SOUR:VOLT 0.0"));
    EXPECT_TRUE(lines.contains("SW :MODE NORMAL"));
}

TEST_F(ShortInterruptions, AnglesAndPhasesCarryTheirOffsets)
{
    struct Case {
        const char* id;
        const char* value;
        const char* phase;
        const char* angle;
        QStringList switchLines;
    };
    // Phase B adds 120 degrees and phase C 240, and full turns are dropped: 300 + 120 = 420 gives
    // 60, 300 + 240 = 540 gives 180, and 200 + 240 = 440 gives 80. An ANGLE row uses the value
    // passed in, while a PHASE SELECTION row takes the angle from the table. The two blanks after
    // :TPHASE are part of the command, the second standing where a minus sign would go.
    const Case cases[] = {
        {"ANGLE", "300", "PHASE A", "0", {":TRIG SYNC", ":TPHASE  300"}},
        {"ANGLE", "300", "PHASE B", "0", {":TRIG SYNC", ":TPHASE  60"}},
        {"ANGLE", "300", "PHASE C", "0", {":TRIG SYNC", ":TPHASE  180"}},
        {"PHASE SELECTION", "PHASE C", "PHASE C", "200",
         {":PHASE:ENABLE ALLPH", ":PHASE:DISABLE PHA", ":PHASE:DISABLE PHB", ":STAICPWR MAINS", ":TPHASE  80"}},
        {"ALL", "ALL", "PHASE A", "0", {}},
    };
    for (const Case& c : cases) {
        MakeTest("AC VOLTAGE SHORT INTERRUPTIONS", "OPEN CIRCUIT", c.phase, c.angle);
        engine.InterpretVariationstoCommands(c.id, c.value);
        const QStringList lines = Lines();
        EXPECT_EQ(Only(lines, "SW "), c.switchLines) << c.id << " " << c.phase;
        EXPECT_TRUE(Only(lines, "SRC ").isEmpty()) << c.id;
    }
}

// ---------------------------------------------------------------- phase to phase

class PhaseToPhase : public PowerQualityBench {
protected:
    void SetUp() override
    {
        PowerQualityBench::SetUp();
        // Section names put the voltage level first and the phase second. The last section has
        // them swapped and holds a voltage of 1, so a lookup in the wrong order would give 1 where
        // the tests expect 61.
        WriteSettingsFile("TavoPtoP.INI", {"[40%_PHASE A]", "VoltageA=40.5", "VoltageB=100", "VoltageC= 100 %",
                                           "AngleA=0", "AngleB=120", "AngleC=240", "[40%_PHASES A-B]",
                                           "VoltageA=60.8", "VoltageB=60.8", "VoltageC=100", "AngleA=25.3",
                                           "AngleB=94.7", "AngleC=240", "[PHASES A-B_40%]", "VoltageA=1"});
    }
    void MakeTest(const QString& phase, const QString& angle, const QString& unom = "100",
                  const QString& voltage = "40%")
    {
        NewTest("AC VOLTAGE DIPS (PHASE TO PHASE)", 17);
        AddStates("VOLTAGE", {voltage});
        AddValue("TEVENT", "10", "Periods");
        AddValue("ANGLE", angle, "deg");
        AddStates("PHASE SELECTION", {phase});
        AddValue("NUMBER OF EVENTS", "2", "");
        AddValue("TINTERVAL", "1", "sec");
        AddGeneral("Unom", unom);
        Mark();
    }
    CTavo_PtoP_Engine engine;
};

TEST_F(PhaseToPhase, WholeStepFromTheTable)
{
    MakeTest("PHASES A-B", "90");
    engine.InterpretVariationstoCommands("ALL", "ALL");
    const QStringList lines = Lines();
    const QStringList src = Only(lines, "SRC ");
    // Range by Unom 100; phase voltages 60.8 -> 61, 100; angles 25 and 95.
    EXPECT_TRUE(src.contains("VOLT:RANG 135"));
    // Joining the lines checks their number and their phase order as well as the values.
    EXPECT_EQ(src.filter(":SOUR:VOLT").join(","), ":SOUR:VOLT 61.0,:SOUR:VOLT 61.0,:SOUR:VOLT 100.0");
    EXPECT_EQ(src.filter(":PHAS ").join(","), ":PHAS 25,:PHAS 95,:PHAS 240");
    // Table Q row "PHASES A-B" (not "PHASE A").
    EXPECT_EQ(Only(lines, "SW "),
              (QStringList{":PHASE:ENABLE ALLPH", ":PHASE:ENABLE ALLPH", ":PHASE:DISABLE PHB", ":PHASE:DISABLE PHC",
                           ":STAICPWR MAINS", ":TPHASE  90", ":TRIG SYNC", ":TREP 50", ":TEVENT  .2",
                           ":TEST:COUNT 2", ":TEST:COUNT?"}));
}

TEST_F(PhaseToPhase, HalvesToEvenAndTheRangeFollowsUnom)
{
    MakeTest("PHASE A", "0");
    engine.InterpretVariationstoCommands("VOLTAGE", "40%");
    // 40.5 % of 100 V lies halfway between two whole volts and goes to the even 40; below, 41.5
    // goes up to the even 42.
    EXPECT_EQ(SourceLines().filter(":SOUR:VOLT").value(0), ":SOUR:VOLT 40.0");
    WriteSettingsFile("TavoPtoP.INI", {"[40%_PHASE A]", "VoltageA=41.5"});
    MakeTest("PHASE A", "0");
    // The same engine object must pick up the rewritten file here, not values kept from the call
    // before.
    engine.InterpretVariationstoCommands("VOLTAGE", "40%");
    EXPECT_EQ(SourceLines().filter(":SOUR:VOLT").value(0), ":SOUR:VOLT 42.0");
    MakeTest("PHASE A", "0", "230");
    engine.InterpretVariationstoCommands("VOLTAGE", "40%");
    const QStringList src = SourceLines();
    EXPECT_TRUE(src.contains("VOLT:RANG 270")) << src.join(" | ").toStdString();
    // 41.5 % of 230 V is 95.45, which rounds to 95.
    EXPECT_EQ(src.filter(":SOUR:VOLT").value(0), ":SOUR:VOLT 95.0");
}

TEST_F(PhaseToPhase, TablesPAndRByPhaseState)
{
    struct Case {
        const char* id;
        const char* value;
        const char* phase;
        const char* angle;
        const char* lastSwitchLine;
    };
    // Pairs take the offset of their first phase: A-B adds 0, B-C 120 and C-A 240, so 400 on A-B
    // gives 40. The remainder keeps its sign, so -200 + 120 stays -80 and is not turned into 280.
    // "ALL" adds nothing, and "NONE" gets no :TPHASE, which leaves :TRIG SYNC as the last line.
    const Case cases[] = {
        {"ANGLE", "300", "PHASE B", "0", ":TPHASE  60"},
        {"ANGLE", "-200", "PHASE B", "0", ":TPHASE -80"},
        {"ANGLE", "300", "PHASES C-A", "0", ":TPHASE  180"},
        {"ANGLE", "400", "PHASES A-B", "0", ":TPHASE  40"},
        {"ANGLE", "300", "PHASES B-C", "0", ":TPHASE  60"},
        {"ANGLE", "300", "ALL", "0", ":TPHASE  300"},
        {"ANGLE", "300", "NONE", "0", ":TRIG SYNC"},
        {"PHASE SELECTION", "PHASE B", "PHASE B", "300", ":TPHASE  60"},
        {"PHASE SELECTION", "PHASE C", "PHASE C", "300", ":TPHASE  180"},
        {"phase selection", "PHASES A-B", "PHASES A-B", "300", ":PHASE:ENABLE ALLPH"},
    };
    for (const Case& c : cases) {
        MakeTest(c.phase, c.angle);
        engine.InterpretVariationstoCommands(c.id, c.value);
        const QStringList sw = SwitchLines();
        // last() must not be called on an empty list, so a case that sends nothing compares as an
        // empty string and fails normally.
        EXPECT_EQ(sw.isEmpty() ? QString() : sw.last(), QString::fromLatin1(c.lastSwitchLine)) << c.id << " " << c.phase;
    }
}

TEST_F(PhaseToPhase, MissingSectionSetsZeroAndStillSwitchesOn)
{
    // The settings file has no 70% section, so each voltage and angle falls back to 0 without an
    // error.
    MakeTest("PHASE C", "0", "100", "70%");
    engine.InterpretVariationstoCommands("ALL", "ALL");
    const QStringList src = SourceLines();
    EXPECT_EQ(src.filter(":SOUR:VOLT").join(","), ":SOUR:VOLT 0.0,:SOUR:VOLT 0.0,:SOUR:VOLT 0.0");
    EXPECT_EQ(src.filter(":PHAS ").join(","), ":PHAS 0,:PHAS 0,:PHAS 0");
    EXPECT_TRUE(src.contains(":OUTP 1;*WAI"));
}

TEST_F(PhaseToPhase, SinglePhaseSourceGetsPhaseOneOnly)
{
    WriteSettingsFile("SOURCES.INI", {"[SOURCES]", "AC SOURCE 3000=3,SINGLE"});
    automation::CallByName(Communications->mACSource().get(), "SourceType", automation::CallType::Let,
                           {QStringLiteral("SINGLE")});
    MakeTest("PHASES A-B", "0");
    engine.InterpretVariationstoCommands("ALL", "ALL");
    const QStringList src = SourceLines();
    // Only the first phase's value of the pair goes out; a line for phase two or three would
    // lengthen the joined text and fail.
    EXPECT_EQ(src.filter(":SOUR:VOLT").join(","), ":SOUR:VOLT 61.0");
    EXPECT_EQ(src.filter(":PHAS ").join(","), ":PHAS 25");
}

TEST_F(PhaseToPhase, StopBeforeTheOutputLeavesItOffAndSendsNoAngles)
{
    MakeTest("PHASES A-B", "0");
    // The run is already stopped when the step begins. Of the switch commands only the first
    // enable line still goes out, where the whole step sends a second one and the disables after
    // it.
    MarkRunStopped();
    engine.InterpretVariationstoCommands("ALL", "ALL");
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.filter(":OUTP 1").isEmpty());
    EXPECT_TRUE(lines.filter(":PHAS ").isEmpty());
    EXPECT_EQ(Only(lines, "SW "), QStringList{":PHASE:ENABLE ALLPH"});
}

TEST_F(PhaseToPhase, RefusesANominalVoltageThatIsNoNumberBeforeSendingAnything)
{
    // A number followed by its unit is refused just like plain text or an empty value.
    for (const char* unom : {"abc", "", "230 V"}) {
        MakeTest("PHASE A", "0", QString::fromLatin1(unom));
        // Fresh for each value: if Run does not throw, the message stays empty and the check for
        // "Unom" fails.
        QString message;
        try {
            engine.Run();
        } catch (const VbError& e) {
            message = e.Description();
        }
        EXPECT_TRUE(message.contains("Unom")) << unom << ": " << message.toStdString();
        EXPECT_TRUE(Lines().isEmpty()) << unom;
    }
}

TEST_F(PhaseToPhase, ShippedTableHasEveryPairOfTheNamedStates)
{
    // Reads the table in the data folder, not the one SetUp writes. Only the 28 section headings
    // are checked, four levels by seven phase states, and not the values under them.
    const QString shipped = QStringLiteral(VANTOR_TEST_FIXTURES "/../data/TavoPtoP.INI");
    const QString text = QString::fromUtf8(testsupport::ReadBytes(shipped));
    for (const char* level : {"0%", "40%", "70%", "80%"})
        for (const char* phase : {"PHASE A", "PHASE B", "PHASE C", "PHASES A-B", "PHASES B-C", "PHASES C-A", "ALL PHASES"})
            EXPECT_TRUE(text.contains(QStringLiteral("[%1_%2]").arg(level, phase))) << level << " " << phase;
}

} // namespace
