#include "ConfiguredSystemStandIn.h"
#include "PowerQualityBench.h"

#include "platform/automation/Automation.h"
#include "vantor/model/CRunTime.h"
#include "vantor/engines/CTavo_ACSource_Dash11_Engine.h"
#include "vantor/engines/CTavo_Dash11_Engine.h"
#include "vantor/engines/CTavo_PtoP_Engine.h"
#include "vantor/engines/CTavo_ShortInterruptions_Engine.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/forms/Pulse1.h"
#include "tests/support/FileBytes.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/TestFile.h"
#include "vantor/base/Globals.h"

#include <QComboBox>

namespace {

using enginetest::PowerQualityBench;
using enginetest::WriteSettingsFile;

// Runs as the GO command does: the engine from the factory for the type
// selected in the main window's list, Validate, then Run to the end.
class PowerQualityRuns : public PowerQualityBench {
protected:
    void SetUp() override
    {
        PowerQualityBench::SetUp();
        system = std::make_shared<ConfiguredSystemStandIn>();
        ConfiguredSystem = system;
        LoadPulse1();
        // The real classes, also after a test of the same process put
        // stand-ins in their place.
        RegisterEngineClass("CTavo_Dash11_Engine", [] { return std::make_shared<CTavo_Dash11_Engine>(); });
        RegisterEngineClass("CTavo_ShortInterruptions_Engine",
                            [] { return std::make_shared<CTavo_ShortInterruptions_Engine>(); });
        RegisterEngineClass("CTavo_PtoP_Engine", [] { return std::make_shared<CTavo_PtoP_Engine>(); });
        RegisterEngineClass("CTavo_ACSource_Dash11_Engine",
                            [] { return std::make_shared<CTavo_ACSource_Dash11_Engine>(); });
    }
    void TearDown() override
    {
        delete Pulse1;
        ConfiguredSystem.reset();
        PowerQualityBench::TearDown();
    }
    void Select(int id, const QString& text)
    {
        system->Add(id);
        Pulse1->cmbPulseList->addItem(text, static_cast<int>(system->types.size()));
        Pulse1->cmbPulseList->setCurrentIndex(Pulse1->cmbPulseList->count() - 1);
        SelectType(text);
    }
    // The factory's engine for the selected type, then GO's calls.
    void Go()
    {
        CreateEngineForPulse();
        transcript->Clear();
        start_ = Now();
        Mark();
        ActiveEngine->Validate();
        ActiveEngine->Run();
    }
    // The transcript against the golden file of that name (checked by hand);
    // a missing golden file prints the transcript.
    void ExpectGolden(const char* name)
    {
        const QString path = QStringLiteral(VANTOR_TEST_FIXTURES "/engines/golden/") + QString::fromLatin1(name);
        const QString golden = QString::fromUtf8(testsupport::ReadBytes(path)).trimmed();
        if (golden.isEmpty())
            ADD_FAILURE() << "GOLDEN " << name << "\n" << Transcript().join("\n").toStdString() << "\nEND";
        EXPECT_EQ(Transcript().join("\n"), golden) << name;
    }
    std::shared_ptr<ConfiguredSystemStandIn> system;
};

TEST_F(PowerQualityRuns, TheFactoryMakesEachEngineClass)
{
    NewTest("AC VOLTAGE DIPS", 10);
    AddGeneral("FREQUENCY", "50");
    struct Case {
        int id;
        std::function<bool(CEngine*)> is;
    };
    const Case cases[] = {
        {10, [](CEngine* e) { return dynamic_cast<CTavo_Dash11_Engine*>(e) != nullptr; }},
        {16, [](CEngine* e) { return dynamic_cast<CTavo_Dash11_Engine*>(e) != nullptr; }},
        {11, [](CEngine* e) { return dynamic_cast<CTavo_ShortInterruptions_Engine*>(e) != nullptr; }},
        {17, [](CEngine* e) { return dynamic_cast<CTavo_PtoP_Engine*>(e) != nullptr; }},
        {12, [](CEngine* e) { return dynamic_cast<CTavo_ACSource_Dash11_Engine*>(e) != nullptr; }},
        {20, [](CEngine* e) { return dynamic_cast<CTavo_ACSource_Dash11_Engine*>(e) != nullptr; }},
        {21, [](CEngine* e) { return dynamic_cast<CTavo_ACSource_Dash11_Engine*>(e) != nullptr; }},
    };
    for (const Case& c : cases) {
        Select(c.id, QStringLiteral("Type %1").arg(c.id));
        CreateEngineForPulse();
        ASSERT_TRUE(ActiveEngine) << c.id;
        EXPECT_TRUE(c.is(ActiveEngine.get())) << c.id;
    }
}

TEST_F(PowerQualityRuns, StandardStepDipsVariationByVariation)
{
    Select(16, "VOLTAGE DIPS (STANDARD STEP)");
    NewTest("VOLTAGE DIPS (STANDARD STEP)", 16);
    AddRamp("VOLTAGE", "40", "70", "30", "V");
    AddValue("ANGLE", "90", "deg");
    AddStates("PHASE SELECTION", {"PHASE C"});
    AddValue("NUMBER OF EVENTS", "1", "");
    AddValue("TEVENT", "10", "Periods");
    AddValue("TINTERVAL", "1", "sec");
    AddGeneral("Unom", "230");
    Go();
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_EQ(acSwitch.Starts(), 2);
    const QStringList lines = Lines();
    // The voltage is a percentage whatever its units: 92 V, then 161 V; the
    // unchanged values are not sent again in the second step.
    EXPECT_EQ(lines.filter("SRC :SOUR:VOLT").join(","), "SRC :SOUR:VOLT 92.0,SRC :SOUR:VOLT 161.0");
    EXPECT_EQ(lines.filter("SW :TPHASE").join(","), "SW :TPHASE  90,SW :TPHASE  210");
    EXPECT_EQ(lines.filter("SW :TEST:COUNT ").size(), 1);
    // The angle set-up sets the source's phase angles once (no phase
    // voltages outside the whole step).
    EXPECT_EQ(lines.filter("SRC :PHAS").join(","), "SRC :PHAS 0,SRC :PHAS 120,SRC :PHAS 240");
    EXPECT_FALSE(acSwitch.Busy());
    EXPECT_EQ(acSwitch.Output(), "MAINS");
}

TEST_F(PowerQualityRuns, ShortInterruptionsWithOpenCircuit)
{
    Select(11, "AC VOLTAGE SHORT INTERRUPTIONS");
    NewTest("AC VOLTAGE SHORT INTERRUPTIONS", 11);
    AddRamp("ANGLE", "0", "180", "180", "deg");
    AddStates("PHASE SELECTION", {"PHASE A"});
    AddValue("NUMBER OF EVENTS", "1", "");
    AddValue("TEVENT", "10", "Periods");
    AddValue("TINTERVAL", "1", "sec");
    AddGeneral("INTERRUPTION TYPE", "OPEN CIRCUIT");
    Go();
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_EQ(acSwitch.Starts(), 2);
    EXPECT_EQ(acSwitch.Operation(), "INTERRUPTION");
    EXPECT_FALSE(source.OutputOn());
    EXPECT_DOUBLE_EQ(source.Voltage(1), 0);
    EXPECT_FALSE(acSwitch.Busy());
    EXPECT_EQ(acSwitch.Output(), "MAINS");
    const QStringList sw = SwitchLines();
    EXPECT_EQ(sw.filter(":TPHASE").join(","), ":TPHASE  0,:TPHASE  0,:TPHASE  180");
    ExpectGolden("ShortInterruptionsRun.txt");
}

TEST_F(PowerQualityRuns, PhaseToPhase)
{
    WriteSettingsFile("TavoPtoP.INI", {"[40%_PHASES A-B]", "VoltageA=60.8", "VoltageB=60.8", "VoltageC=100",
                                       "AngleA=25.3", "AngleB=94.7", "AngleC=240", "[40%_PHASE C]", "VoltageA=100",
                                       "VoltageB=100", "VoltageC=40", "AngleA=0", "AngleB=120", "AngleC=240"});
    Select(17, "AC VOLTAGE DIPS (PHASE TO PHASE)");
    NewTest("AC VOLTAGE DIPS (PHASE TO PHASE)", 17);
    AddStates("VOLTAGE", {"40%"});
    AddValue("TEVENT", "10", "Periods");
    AddValue("ANGLE", "90", "deg");
    AddStates("PHASE SELECTION", {"PHASES A-B", "PHASE C"});
    AddValue("NUMBER OF EVENTS", "1", "");
    AddValue("TINTERVAL", "1", "sec");
    AddGeneral("Unom", "230");
    Go();
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_EQ(acSwitch.Starts(), 2);
    const QStringList lines = Lines();
    // Each step's phase voltages from its own section of the table.
    EXPECT_EQ(lines.filter("SRC :SOUR:VOLT").join(","),
              "SRC :SOUR:VOLT 140.0,SRC :SOUR:VOLT 140.0,SRC :SOUR:VOLT 230.0,"
              "SRC :SOUR:VOLT 230.0,SRC :SOUR:VOLT 230.0,SRC :SOUR:VOLT 92.0");
    EXPECT_EQ(lines.filter("SW :TPHASE").join(","), "SW :TPHASE  90,SW :TPHASE  210");
    // On in the set-up (a type text with "DIP") and in each step.
    EXPECT_EQ(lines.filter("SRC :OUTP 1").size(), 3);
    EXPECT_FALSE(acSwitch.Busy());
    ExpectGolden("PhaseToPhaseRun.txt");
}

TEST_F(PowerQualityRuns, SourceListsForAcDipsDcInterruptionsAndVariations)
{
    struct Case {
        int id;
        const char* type;
        int listStarts;
        const char* firstVoltageList;
        const char* golden;
    };
    const Case cases[] = {
        {12, "AC VOLTAGE DIPS", 2, "LIST:VOLT 92,230", nullptr},
        {12, "DC VOLTAGE DIPS/SHORT INTERRUPTIONS", 2, "LIST:VOLT 92,230", "SourceDcInterruptionsRun.txt"},
        {20, "AC VOLTAGE VARIATIONS", 2, "LIST:VOLT 230,230,92,92,230,230", "SourceVariationsRun.txt"},
    };
    for (const Case& c : cases) {
        Select(c.id, QString::fromLatin1(c.type));
        NewTest(c.type, c.id);
        AddRamp("VOLTAGE", "40", "70", "30", "%");
        AddValue("TEVENT", "0.02", "sec");
        AddValue("T1", "1", "sec");
        AddValue("T2", "1", "sec");
        AddValue("T3", "1", "sec");
        AddValue("TINTERVAL", "1", "sec");
        AddValue("Number of Events", "1", "");
        AddGeneral("UNOM", "230");
        AddGeneral("FREQUENCY", "50");
        const int before = source.ListStarts();
        Go();
        EXPECT_EQ(CurrentTest->Status(), "PASS") << c.type;
        EXPECT_EQ(source.ListStarts() - before, c.listStarts) << c.type;
        const QStringList src = SourceLines();
        EXPECT_EQ(src.filter("LIST:VOLT ").value(0), QString::fromLatin1(c.firstVoltageList)) << c.type;
        EXPECT_TRUE(source.OutputOn()) << "the output stays on after the run";
        EXPECT_EQ(source.TriggerState(), "IDLE");
        EXPECT_TRUE(SwitchLines().isEmpty());
        if (c.golden)
            ExpectGolden(c.golden);
    }
}

// The dips engine through "ALL" from a test file: a percent voltage ramp on
// a three-phase source with phase states, run to its end; the transcript is
// compared with a golden file checked by hand.
TEST_F(PowerQualityRuns, DipsRunThroughAllFromATestFile)
{
    const QString fixture = QStringLiteral(VANTOR_TEST_FIXTURES "/engines/golden/DipsRunAll.PLS");
    if (!QFile::exists(fixture)) {
        NewTest("AC VOLTAGE DIPS", 10);
        AddRamp("VOLTAGE", "40", "70", "30", "%");
        AddValue("ANGLE", "90", "deg");
        AddStates("PHASE SELECTION", {"PHASE B"});
        AddValue("NUMBER OF EVENTS", "2", "");
        AddValue("TEVENT", "10", "Periods");
        AddValue("TINTERVAL", "1", "sec");
        AddGeneral("Unom", "230");
        SetTiming(3, 1);
        WriteTestFile(fixture, *CurrentTest, *TestTiming);
        ADD_FAILURE() << "fixture written";
    }
    Select(10, "AC VOLTAGE DIPS");
    ASSERT_TRUE(LoadTestFile(fixture));
    Go();
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_EQ(acSwitch.Starts(), 2);
    EXPECT_FALSE(acSwitch.Busy());
    EXPECT_EQ(acSwitch.Output(), "MAINS");
    EXPECT_EQ(TestRunTime->CurrentRunPulseNumber(), 2);
    const QString goldenPath = QStringLiteral(VANTOR_TEST_FIXTURES "/engines/golden/DipsRunAll.txt");
    const QString golden = QString::fromUtf8(testsupport::ReadBytes(goldenPath)).trimmed();
    EXPECT_EQ(Transcript().join("\n"), golden);
}

// An AC dips test of the AC-source engine from start to end: the nominal
// output, then one list per step; compared with a golden transcript.
TEST_F(PowerQualityRuns, SourceDipsRunMatchesTheGoldenTranscript)
{
    Select(12, "AC VOLTAGE DIPS");
    NewTest("AC VOLTAGE DIPS", 12);
    AddRamp("VOLTAGE", "40", "70", "30", "%");
    AddValue("TEVENT", "10", "Periods");
    AddValue("TINTERVAL", "1", "sec");
    AddValue("Number of Events", "2", "");
    AddValue("ANGLE", "90", "deg");
    AddGeneral("UNOM", "230");
    AddGeneral("FREQUENCY", "50");
    SetTiming(3, 1);
    Go();
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_EQ(source.ListStarts(), 2);
    EXPECT_TRUE(source.OutputOn());
    const QString goldenPath = QStringLiteral(VANTOR_TEST_FIXTURES "/engines/golden/SourceDipsRun.txt");
    const QString golden = QString::fromUtf8(testsupport::ReadBytes(goldenPath)).trimmed();
    if (golden.isEmpty())
        ADD_FAILURE() << Transcript().join("\n").toStdString();
    EXPECT_EQ(Transcript().join("\n"), golden);
}

TEST_F(PowerQualityRuns, CurrentLimitFaultAbortsTheDipsRun)
{
    Select(10, "AC VOLTAGE DIPS");
    NewTest("AC VOLTAGE DIPS", 10);
    AddRamp("VOLTAGE", "40", "70", "30", "%");
    AddValue("ANGLE", "0", "deg");
    AddStates("PHASE SELECTION", {"ALL"});
    AddValue("NUMBER OF EVENTS", "1", "");
    AddValue("TEVENT", "10", "Periods");
    AddValue("TINTERVAL", "1", "sec");
    AddGeneral("Unom", "230");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    clock.clock().AddListener([this, done = std::make_shared<bool>(false)](qint64) {
        if (!*done && acSwitch.Starts() == 1) {
            *done = true;
            source.PushError(2, QStringLiteral("Current limit"));
        }
    });
    Go();
    EXPECT_EQ(CurrentTest->Status(), "ABORTED");
    EXPECT_TRUE(CurrentTest->COMMENTS().contains("Current Limit fault"));
    EXPECT_EQ(acSwitch.Starts(), 1) << "no further step";
    ASSERT_EQ(Shown().size(), 1);
}

} // namespace
