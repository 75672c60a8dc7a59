/*
 * Checks how the program picks a voltage range for the AC source and sends it the nominal voltage
 * and frequency of the current test. The helpers build a system of test types, fill the type list
 * from it and put nominal values in CurrentTest; the tests then select an entry and call the
 * functions under test. Most tests install a FakeDriver, whose recorded calls show what was sent
 * and in which order, while one runs against the simulated source and reads its resulting state.
 * ConfiguredSystem, CurrentTest and Communications are shared globals, so a test sets those it
 * needs before the call.
 */
#include "tests/links/FakeDriver.h"
#include "tests/links/LinksBench.h"
#include "tests/links/StandInSystem.h"

#include "vantor/model/SelectedPulseId.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/SourceOutput.h"
#include "vantor/model/CGenParam.h"
#include "tests/support/RunPhases.h"

namespace {

// A system whose first item is not listed (number below 10), so list
// positions and system positions differ by one.
std::shared_ptr<StandInSystem> MakeSystem()
{
    auto system = std::make_shared<StandInSystem>();
    system->Add("1", "Generator set-up");
    system->Add("20", "AC Source Test");
    system->Add("10", "AC Voltage Dips");
    system->Add("14", "Power Magnetics");
    system->Add("12", "AC Source Dips");
    return system;
}

// Gives each listed entry its 1-based position in the system, not its row in the list. "1" is
// skipped, so "AC Source Test" is the first entry but carries position 2.
void FillList(StandInSystem& system)
{
    for (int position = 1; position <= system.Count(); ++position)
        if (system.items.at(position - 1)->IDNumber_.toInt() >= 10)
            linkstest::AddTypeEntry(system.items.at(position - 1)->PulseDescription_, position);
}

void SelectType(const QString& description)
{
    linkstest::ShowTypeEntry(description);
}

// Replaces CurrentTest, so nothing carries over from an earlier case. A null argument leaves the
// parameter out altogether, while "" adds it with an empty value; the tests need both.
void SetNominal(const char* unom, const char* frequency)
{
    CurrentTest = std::make_shared<CTestInfo>();
    if (unom) {
        CurrentTest->AddGenParam("UNOM", "V");
        CurrentTest->GenParamItem("UNOM")->SetValue(QString::fromLatin1(unom));
    }
    if (frequency) {
        CurrentTest->AddGenParam("FREQUENCY", "Hz");
        CurrentTest->GenParamItem("FREQUENCY")->SetValue(QString::fromLatin1(frequency));
    }
}

} // namespace

TEST_F(LinksBench, TheRangeIsTheLowestThatHoldsTheVoltage)
{
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmACSource(fake);
    struct Case {
        const char* model;
        float voltage;
        int range;
    };
    // The model name decides which ranges exist. The first group steps from 150 straight to 300,
    // the other has 135, 150, 270 and 300. A range includes its upper limit: 135 stays in 135,
    // 135.5 moves to 150. The name is matched by case, so the lower-case one gets 270 for 200, and
    // a negative voltage gets the lowest range.
    const Case cases[] = {
        {"KYVULVI-90", 150.0f, 150},  {"KYVULVI-90", 150.5f, 300},   {"KYVULVI-90", 300.0f, 300},
        {"KYVULVI-45", 20.0f, 150},   {"KYVULVI-135", 299.0f, 300},  {"AC SOURCE 3000", 135.0f, 135},
        {"AC SOURCE 3000", 135.5f, 150}, {"AC SOURCE 3000", 200.0f, 270}, {"AC SOURCE 3000", 270.0f, 270},
        {"AC SOURCE 3000", 280.0f, 300}, {"AC SOURCE 3000", -5.0f, 135}, {"kyvulvi-90", 200.0f, 270},
        {"", 150.0f, 150},
    };
    for (const Case& c : cases) {
        fake->Instrumentname_ = QString::fromLatin1(c.model);
        EXPECT_EQ(SelectSourceVoltageRange(c.voltage), c.range) << c.model << " " << c.voltage;
    }
    EXPECT_TRUE(fake->calls.isEmpty()); // choosing sends nothing
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(LinksBench, AVoltageAboveTheTopRangeStopsTheTestWithTheMessage)
{
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmACSource(fake);
    CurrentTest = std::make_shared<CTestInfo>();
    struct Case {
        const char* model;
        float voltage;
        const char* shown;
    };
    // The message shows the voltage without padding: 301.0f appears as "301", 300.5f as "300.5".
    const Case cases[] = {{"AC SOURCE 3000", 301.0f, "301"}, {"KYVULVI-90", 300.5f, "300.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Boxes and calls are emptied per case, because the checks below expect exactly one of
        // each.
        ui::TestResponder::Instance().Clear();
        fake->calls.clear();
        fake->Instrumentname_ = QString::fromLatin1(c.model);
        // Starts from a passing status, so that "ABORTED" below can only come from the call.
        CurrentTest->SetStatus(QStringLiteral("PASS"));
        MarkRunUnderWay();
        // The answer must be queued before the call, which shows its box before it returns.
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_EQ(SelectSourceVoltageRange(c.voltage), -1);
        EXPECT_EQ(fake->calls, QStringList{"Off(1,1)"});
        // An assertion rather than an expectation, since the lines below read element 0.
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown().at(0).title, QStringLiteral("Power Magnetics Error"));
        EXPECT_EQ(Shown().at(0).buttons, 64);
        EXPECT_EQ(Shown().at(0).prompt,
                  QStringLiteral("Voltage Setting too large\r\r"
                                 "The Voltage the test requires is too large for you current hardware.\r"
                                 "The Voltage the test requires is ") +
                      QString::fromLatin1(c.shown) + QStringLiteral("\rUnable to continue the test\r"));
        EXPECT_EQ(CurrentTest->Status(), QStringLiteral("ABORTED"));
        EXPECT_EQ(CurrentTest->COMMENTS(), QStringLiteral("Voltage Setting too large"));
        EXPECT_TRUE(RunMarkedStopped());
    }
}

// The id is found through the position stored with the entry: "AC Source Test" holds 2, which is
// items.at(1), so the id is "20". Going by the list row instead would give "1". Without a system
// or a selection the result is an invalid QVariant, not an empty id.
TEST_F(LinksBench, SelectedPulseIdFollowsTheEntrysItemData)
{
    EXPECT_FALSE(SelectedPulseId().isValid()); // no system yet
    auto system = MakeSystem();
    ConfiguredSystem = system;
    EXPECT_FALSE(SelectedPulseId().isValid()); // nothing selected
    FillList(*system);
    const struct {
        const char* entry;
        const char* id;
    } cases[] = {{"AC Source Test", "20"}, {"AC Voltage Dips", "10"}, {"Power Magnetics", "14"}, {"AC Source Dips", "12"}};
    for (const auto& c : cases) {
        SelectType(QString::fromLatin1(c.entry));
        EXPECT_EQ(SelectedPulseId().toString(), QString::fromLatin1(c.id)) << c.entry;
    }
}

// Only the types numbered 20 and 12 drive the source. For the others the call still returns true,
// so true means nothing went wrong, not that something was sent.
TEST_F(LinksBench, NominalOutputGoesToTheSourceInItsOrder)
{
    auto system = MakeSystem();
    ConfiguredSystem = system;
    FillList(*system);
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmACSource(fake);
    SetNominal("230", "50");
    struct Case {
        const char* entry;
        bool acts;
    };
    // "AC Source Test" is the first entry but the second item of the system:
    // its number is 20, not the 1 of the item before it.
    const Case cases[] = {{"AC Source Test", true}, {"AC Source Dips", true}, {"AC Voltage Dips", false},
                          {"Power Magnetics", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Without this, a case that sends nothing would still see the lines of the case before it.
        fake->calls.clear();
        SelectType(QString::fromLatin1(c.entry));
        EXPECT_TRUE(SetSourceNominalOutput());
        if (c.acts)
            EXPECT_EQ(fake->calls, (QStringList{"Mode(AC)", "SetVRange(300)", "Voltage(1,1,230)", "Frequency(50)"}));
        else
            EXPECT_TRUE(fake->calls.isEmpty());
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(LinksBench, NominalOutputReachesTheSimulatedSource)
{
    auto system = MakeSystem();
    ConfiguredSystem = system;
    FillList(*system);
    SelectType("AC Source Test");
    OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    // Puts the simulated source in the 150 range first, so the 300 read at the end proves that the
    // call changed it.
    simSource.Feed("VOLT:RANG 150\n", true);
    simSource.ClearReceived();
    SetNominal("230", "60");
    EXPECT_TRUE(SetSourceNominalOutput());
    EXPECT_EQ(simSource.Mode(), QStringLiteral("AC"));
    EXPECT_EQ(simSource.Range(), 300);
    EXPECT_DOUBLE_EQ(simSource.Voltage(1), 230.0);
    EXPECT_DOUBLE_EQ(simSource.Frequency(), 60.0);
    EXPECT_TRUE(Shown().isEmpty());
}

// Both values are checked before the first line goes out: with "230" and "fifty" the voltage is
// good, yet not even the mode is sent.
TEST_F(LinksBench, AMissingOrNonNumericNominalValueSendsNothing)
{
    auto system = MakeSystem();
    ConfiguredSystem = system;
    FillList(*system);
    SelectType("AC Source Test");
    auto fake = std::make_shared<FakeDriver>();
    Communications->setmACSource(fake);
    struct Case {
        const char* unom;
        const char* frequency;
        const char* named;
    };
    // The whole text has to be a number. "230V" and "230;*RST" begin with a valid 230 but are
    // refused, so nothing written after the digits reaches the instrument as a command.
    const Case cases[] = {{nullptr, "50", "UNOM"},   {"230", nullptr, "FREQUENCY"}, {"", "50", "UNOM"},
                          {"230V", "50", "UNOM"},    {"230", "fifty", "FREQUENCY"}, {"230", "", "FREQUENCY"},
                          {"230;*RST", "50", "UNOM"}};
    for (const Case& c : cases) {
        // A null pointer must not be made into a std::string, hence the "(none)" in its place.
        SCOPED_TRACE(std::string(c.unom ? c.unom : "(none)") + " / " + (c.frequency ? c.frequency : "(none)"));
        ui::TestResponder::Instance().Clear();
        SetNominal(c.unom, c.frequency);
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_FALSE(SetSourceNominalOutput());
        EXPECT_TRUE(fake->calls.isEmpty()) << fake->calls.join(' ').toStdString();
        ASSERT_EQ(Shown().size(), 1);
        // The message has to name the parameter at fault, so the operator knows which one to
        // correct.
        EXPECT_TRUE(Shown().at(0).prompt.contains(QString::fromLatin1(c.named))) << Shown().at(0).prompt.toStdString();
        EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("output stays off")));
    }
}
