#include "ConfiguredSystemStandIn.h"
#include "PowerMagneticsBench.h"

#include "sim/SimACSwitch.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

using enginetest::PowerMagneticsBench;

// Stands for an engine class of the power-quality engines, registered as
// that class would register itself.
class NamedEngine : public CEngine {
public:
    explicit NamedEngine(QString name)
        : name(std::move(name))
    {
    }
    QString name;
};

// CTavo_PowerMagnetics_Engine is left out of this list because ClassOf recognises that class by
// its real type.
void RegisterStandIns()
{
    for (const char* name : {"CTavo_Dash11_Engine", "CTavo_ShortInterruptions_Engine", "CTavo_PtoP_Engine",
                             "CTavo_ACSource_Dash11_Engine"}) {
        const QString className = QString::fromLatin1(name);
        // The factory keeps its own copy of the name, since it is called long after the loop
        // variable has gone.
        RegisterEngineClass(className, [className] { return std::make_shared<NamedEngine>(className); });
    }
}

// A null engine fails both casts and gives "other", so a missing engine shows up as a failed
// comparison and not as a crash.
QString ClassOf(const std::shared_ptr<CEngine>& engine)
{
    if (auto named = std::dynamic_pointer_cast<NamedEngine>(engine))
        return named->name;
    if (std::dynamic_pointer_cast<CTavo_PowerMagnetics_Engine>(engine))
        return QStringLiteral("CTavo_PowerMagnetics_Engine");
    return QStringLiteral("other");
}

// The bench with the AC switch at address 5 and a main window whose
// test-type list selects a type of the stand-in system (whose first item is
// numbered below 10, so list positions and system positions differ).
class CreateEngineForPulseTest : public PowerMagneticsBench {
protected:
    void SetUp() override
    {
        // The base goes first: the bus, the source and the communications used below come from it.
        PowerMagneticsBench::SetUp();
        // The switch has to be on the bus at address 5 before QuickInitialise is told to open that
        // address.
        switchLink = std::make_unique<sim::GpibAttachment>(bus.bus(), 5, simSwitch);
        const auto acSwitch = Communications->mAcSwitch();
        automation::CallByName(acSwitch.get(), "QuickInitialise", automation::CallType::Method,
                               {QStringLiteral("IEEE"), QStringLiteral("5"), true, false});
        simSwitch.SetFrequencyText("50.42");
        system = std::make_shared<ConfiguredSystemStandIn>();
        // This item takes position 1 of the system, so the first type a test selects gets position
        // 2.
        system->Add(3);
        ConfiguredSystem = system;
        LoadPulse1();
        MainsFrequency = 0;
        RegisterStandIns();
        CurrentTest->AddGenParam("FREQUENCY", "Hz");
        Mark();
        // Whatever the setup sent to the switch lies before this mark and stays out of the first
        // SwitchLines().
        switchMark = simSwitch.Received().size();
    }
    void TearDown() override
    {
        delete Pulse1;
        ConfiguredSystem.reset();
        ActiveEngine.reset();
        MainsFrequency = 0;
        PowerMagneticsBench::TearDown();
    }
    void Select(int id)
    {
        system->Add(id);
        // The entry's data is the type's position in the system, counted from 1 as Item() expects.
        // In a first Select(10) the system already holds type 3, so the entry carries 2 and
        // Item(2) gives the type numbered 10.
        Pulse1->cmbPulseList->addItem(QStringLiteral("Type %1").arg(id), static_cast<int>(system->types.size()));
        // The list only shows the type: the test makes its own test.
        const QSignalBlocker quiet(Pulse1->cmbPulseList);
        Pulse1->cmbPulseList->setCurrentIndex(Pulse1->cmbPulseList->count() - 1);
    }
    // Returns the lines the switch got since the previous call and moves the mark, so a second
    // call with no traffic between gives an empty list. Error queries are dropped, which lets the
    // tests compare whole lists.
    QStringList SwitchLines()
    {
        QStringList lines;
        const auto received = simSwitch.Received();
        for (qsizetype i = switchMark; i < received.size(); ++i)
            if (!received.at(i).startsWith(":SYST:ERR?"))
                lines << QString::fromLatin1(received.at(i));
        // The mark counts raw lines, the dropped error queries included, because it indexes
        // Received() and not the filtered list.
        switchMark = received.size();
        return lines;
    }

    // Declared before switchLink, so the attachment built on it is destroyed first.
    sim::SimACSwitch simSwitch;
    std::unique_ptr<sim::GpibAttachment> switchLink;
    std::shared_ptr<ConfiguredSystemStandIn> system;
    // Index in Received() of the first line SwitchLines() has not yet looked at.
    qsizetype switchMark = 0;
};

// All cases run in one fixture, one after the other, so each call also starts from the engine the
// previous case left behind.
TEST_F(CreateEngineForPulseTest, EveryTestTypeByTable)
{
    const QStringList mainsSync{"FREQ:MODE SENS", ":MODE AC",      "VOLT:RANG?",
                                "VOLT:RANG?",     "SOUR:CURR  16", "SOUR:CURR?"};
    const QStringList freeRunning{"FREQ:MODE FIX", ":MODE AC",      "VOLT:RANG?",
                                  "VOLT:RANG?",    "SOUR:CURR  16", "SOUR:CURR?"};
    // Unlike the other two lists, this one sets the voltage to zero and has no range query or
    // current limit.
    const QStringList magnetics{"FREQ:MODE FIX", ":SOUR:VOLT 0.0"};
    struct Case {
        int id;
        const char* className;
        QStringList sourceLines;
        bool measuresMains;
        bool powerMagneticsLayout;
        int specialTimeDelay;
    };
    const QList<Case> cases = {
        {10, "CTavo_Dash11_Engine", mainsSync, true, false, 2},
        {16, "CTavo_Dash11_Engine", mainsSync, true, false, 2},
        {11, "CTavo_ShortInterruptions_Engine", mainsSync, true, false, 2},
        {17, "CTavo_PtoP_Engine", mainsSync, true, false, 2},
        {12, "CTavo_ACSource_Dash11_Engine", freeRunning, false, false, 2},
        {20, "CTavo_ACSource_Dash11_Engine", freeRunning, false, false, 2},
        {21, "CTavo_ACSource_Dash11_Engine", freeRunning, false, false, 2},
        {14, "CTavo_PowerMagnetics_Engine", magnetics, false, true, 3},
        {15, "CTavo_PowerMagnetics_Engine", magnetics, false, true, 3},
    };
    for (const Case& c : cases) {
        // Without these two resets, a layout entry or a delay left by the case before could
        // satisfy the checks of this one.
        window.visible.clear();
        TestRunTime->SetSpecialTimeDelay(0);
        Select(c.id);
        CreateEngineForPulse();
        EXPECT_EQ(ClassOf(ActiveEngine), QString::fromLatin1(c.className)) << c.id;
        EXPECT_EQ(Lines(), c.sourceLines) << c.id;
        EXPECT_EQ(SwitchLines(), c.measuresMains ? QStringList{":MEASURE:FREQUENCY?"} : QStringList()) << c.id;
        EXPECT_EQ(window.visible.value("CWAmps"), c.powerMagneticsLayout) << c.id;
        EXPECT_EQ(window.visible.value("picPowerMagneticsInfo"), c.powerMagneticsLayout) << c.id;
        // The default matters: a voltage type must show the graph explicitly, while for a power
        // magnetics type a hidden graph and an untouched one both pass.
        EXPECT_EQ(window.visible.value("PicPulseGraph", false), !c.powerMagneticsLayout) << c.id;
        // Tests whether the control was touched at all: the voltage types set its visibility, the
        // power magnetics types leave it alone.
        EXPECT_EQ(window.visible.contains("txtStepDuration"), !c.powerMagneticsLayout) << c.id;
        // With true as the default, a button nobody hid fails here, so both buttons must be hidden
        // in each case.
        EXPECT_FALSE(window.visible.value("cmdPauseButton", true)) << c.id;
        EXPECT_FALSE(window.visible.value("cmdSinglePulse", true)) << c.id;
        EXPECT_EQ(TestRunTime->SpecialTimeDelay(), c.specialTimeDelay) << c.id;
    }
}

// A type no engine runs gets none: the engine of the type chosen before it
// would run the test as that type. Nothing else changes.
TEST_F(CreateEngineForPulseTest, UnknownTypesGetNoEngineAndChangeNothingElse)
{
    const auto engine = std::make_shared<NamedEngine>("before");
    TestRunTime->SetSpecialTimeDelay(7);
    // 13, 18 and 19 are gaps between known types, 9 and 22 lie just outside them, and 3 equals the
    // number of the system's first item.
    for (int id : {13, 18, 19, 9, 3, 0, 22}) {
        // Set again in each round, so that the null found afterwards comes from this call.
        ActiveEngine = engine;
        Select(id);
        CreateEngineForPulse();
        EXPECT_EQ(ActiveEngine, nullptr) << id;
    }
    ActiveEngine = engine;
    // No entry selected at all counts as an unknown type too.
    Pulse1->cmbPulseList->setCurrentIndex(-1);
    CreateEngineForPulse();
    EXPECT_EQ(ActiveEngine, nullptr);
    // Nothing has read the lines since SetUp, so these checks cover all eight calls above.
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_TRUE(SwitchLines().isEmpty());
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(TestRunTime->SpecialTimeDelay(), 7);
}

TEST_F(CreateEngineForPulseTest, MainsFrequencyExamples)
{
    // The "200" is the upper limit that MaxValue() returns below.
    CurrentTest->AddMultiParam("TEVENT", "NUMERIC", "TEVENT", 0, "1", "200", "10", "10", "1", "", "10", "Periods");
    // 50.42 Hz without ADJUSTMENT_FACTOR: 99.15 % of it; the period stays
    // above 20 ms and TEVENT keeps its limit.
    Select(10);
    CreateEngineForPulse();
    EXPECT_NEAR(MainsFrequency, 50.42 * 99.15 / 100, 1e-4);
    EXPECT_EQ(CurrentTest->GenParamItem("FREQUENCY")->Value(), numtext::PlainSingleText(MainsFrequency));
    EXPECT_EQ(CurrentTest->GenParamItem("FREQUENCY")->Value(), "49.99143");
    EXPECT_EQ(CurrentTest->Item("TEVENT")->Item("TEVENT")->MaxValue(), "200");

    // 60 Hz with a factor of 100: TEVENT may reach 301.
    enginetest::WriteSettingsFile("CONFTAVO.INI", {"[GENERAL]", "ADJUSTMENT_FACTOR=100"});
    simSwitch.SetFrequencyText("60");
    // Type 10 is still selected, so only the factor and the switch's reply have changed. 100 % of
    // 60 Hz stays 60, and its period of 16.67 ms is below 20 ms.
    CreateEngineForPulse();
    EXPECT_FLOAT_EQ(MainsFrequency, 60);
    EXPECT_EQ(CurrentTest->GenParamItem("FREQUENCY")->Value(), "60");
    EXPECT_EQ(CurrentTest->Item("TEVENT")->Item("TEVENT")->MaxValue(), "301");
}

// An empty reply leaves MainsFrequency at 0 while the test's FREQUENCY still becomes 50, so the
// two may differ after the call.
TEST_F(CreateEngineForPulseTest, NoFrequencyReplyGives50AndATestWithoutFrequencyGetsNothing)
{
    simSwitch.SetFrequencyText("");
    MainsFrequency = 0;
    Select(11);
    CreateEngineForPulse();
    EXPECT_EQ(MainsFrequency, 0);
    EXPECT_EQ(CurrentTest->GenParamItem("FREQUENCY")->Value(), "50");

    // Without the general parameter: nothing is written there, but the
    // mains frequency is still taken.
    simSwitch.SetFrequencyText("50.42");
    // SetUp gave FREQUENCY to the earlier test only; the assertion below makes sure the new one
    // really lacks it.
    MakeTest("10");
    ASSERT_FALSE(CurrentTest->IsGenParam("FREQUENCY"));
    EXPECT_NO_THROW(CreateEngineForPulse());
    EXPECT_NEAR(MainsFrequency, 49.99, 0.01);

    // The free-running types leave the mains frequency as it was.
    Select(20);
    CreateEngineForPulse();
    EXPECT_NEAR(MainsFrequency, 49.99, 0.01);
}

// A range of 0 ends the exchange after the first range query: neither the second query nor the
// current limit follows.
TEST_F(CreateEngineForPulseTest, NoRangeNoLimitAndTheNeutralPulseGeneratorQueries)
{
    source.replaced["VOLT:RANG?"] = "0";
    Select(10);
    CreateEngineForPulse();
    EXPECT_EQ(Lines(), (QStringList{"FREQ:MODE SENS", ":MODE AC", "VOLT:RANG?"}));
    EXPECT_EQ(QueryPulseCount(), 0);
    EXPECT_FALSE(FetchCurrent().isValid());
}

// The visible map is not cleared between the two calls, so CWAmps is still true from type 14
// unless the second call hides it.
TEST_F(CreateEngineForPulseTest, BackFromPowerMagneticsTheVoltageLayoutReturns)
{
    Select(14);
    CreateEngineForPulse();
    EXPECT_TRUE(window.visible.value("CWAmps"));
    Select(10);
    CreateEngineForPulse();
    EXPECT_FALSE(window.visible.value("CWAmps"));
    EXPECT_TRUE(window.visible.value("PicPulseGraph"));
    EXPECT_FALSE(window.visible.value("txtStepDuration", true));
}

} // namespace
