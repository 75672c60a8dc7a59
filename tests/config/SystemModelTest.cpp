/*
 * Tests the system, instrument, network and coupler models, largely through CallByName, which
 * finds a member by its text name at run time. One parameterised suite runs the same collection
 * rules over six classes, with a CollectionCase telling it how to build each owner and add an
 * item. The later tests cover what the classes do not share: modes, number conversion, the fields
 * that outlive a flush, and members that exist on one model but not on the other. Errors are
 * compared by number through ErrorOf.
 */
#include "platform/automation/Automation.h"
#include "tests/support/ErrorOf.h"
#include "vantor/config/CCDNCoupler.h"
#include "vantor/config/CRaskNetworks.h"
#include "vantor/config/CRaskSystem.h"
#include "vantor/config/CTavoSYSTEM.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using automation::CallByName;
using automation::CallType;
using testsupport::ErrorOf;

// A name the object does not have raises 438, which the tests on the other model's members rely
// on.
QVariant Get(QObject* object, const char* member) { return CallByName(object, member, CallType::Get); }
void Let(QObject* object, const char* member, const QVariant& value)
{
    CallByName(object, member, CallType::Let, {value});
}

// The collection rules every model shares, by member name on each class.
struct CollectionCase {
    const char* name;
    std::function<std::shared_ptr<QObject>()> make;
    // The pointer returned owns nothing and relies on the collection to keep the item alive. It is
    // null when the key is already held.
    std::function<QObject*(QObject*, const QString&)> add; // adds an item under a key
};

// GoogleTest finds this by the argument's namespace, so it must stay beside CollectionCase.
// Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const CollectionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ModelCollections : public ::testing::TestWithParam<CollectionCase> {};

// The owner is known here only as a QObject, so Count, Item and Flush must be reachable by name on
// each class in the list.
TEST_P(ModelCollections, KeysIgnoreCaseAndTheFirstItemStays)
{
    const CollectionCase& c = GetParam();
    auto owner = c.make();
    EXPECT_EQ(Get(owner.get(), "Count").toInt(), 0);
    QObject* first = c.add(owner.get(), QStringLiteral("Alpha"));
    ASSERT_NE(first, nullptr);
    // "ALPHA" is the same key as "Alpha", so nothing is added, the result is null and Count stays
    // at 1.
    EXPECT_EQ(c.add(owner.get(), QStringLiteral("ALPHA")), nullptr);
    EXPECT_EQ(Get(owner.get(), "Count").toInt(), 1);
    QObject* second = c.add(owner.get(), QStringLiteral("Beta"));
    // The kind of argument picks the lookup: the number 1 is a position, counted from 1, while
    // text is a name in any case. Empty text gives null and raises nothing.
    EXPECT_EQ(CallByName(owner.get(), "Item", CallType::Method, {1}).value<QObject*>(), first);
    EXPECT_EQ(CallByName(owner.get(), "Item", CallType::Method, {QStringLiteral("beta")}).value<QObject*>(), second);
    EXPECT_EQ(CallByName(owner.get(), "Item", CallType::Method, {QString()}).value<QObject*>(), nullptr);
    EXPECT_EQ(ErrorOf([&] { CallByName(owner.get(), "Item", CallType::Method, {QStringLiteral("Gamma")}); }), 5);
    // Two items are held, so 3 is one past the end and 0 one before the start. Both raise 9,
    // unlike the unknown name, which raises 5.
    EXPECT_EQ(ErrorOf([&] { CallByName(owner.get(), "Item", CallType::Method, {3}); }), 9);
    EXPECT_EQ(ErrorOf([&] { CallByName(owner.get(), "Item", CallType::Method, {0}); }), 9);
    CallByName(owner.get(), "Flush", CallType::Method);
    EXPECT_EQ(Get(owner.get(), "Count").toInt(), 0);
    EXPECT_EQ(ErrorOf([&] { CallByName(owner.get(), "Item", CallType::Method, {QStringLiteral("Alpha")}); }), 5);
}

// The make and add functions of a case belong together: add casts the owner to the class that make
// built, and static_cast does not check this at run time. When adding a class, change both. The
// case name becomes part of the test name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    All, ModelCollections,
    ::testing::Values(
        CollectionCase{"CTavoSYSTEM", [] { return std::make_shared<CTavoSYSTEM>(); },
                       [](QObject* o, const QString& k) {
                           return static_cast<CTavoSYSTEM*>(o)->AddInstrument(k, "ID", "10").get();
                       }},
        CollectionCase{"CTavoInstrument", [] { return std::make_shared<CTavoInstrument>(); },
                       [](QObject* o, const QString& k) {
                           return static_cast<CTavoInstrument*>(o)->AddParameter(k).get();
                       }},
        CollectionCase{"CAParameter", [] { return std::make_shared<CAParameter>(); },
                       [](QObject* o, const QString& k) {
                           return static_cast<CAParameter*>(o)->AddMode(k, "Shown", 1).get();
                       }},
        CollectionCase{"CCDNCoupler", [] { return std::make_shared<CCDNCoupler>(); },
                       [](QObject* o, const QString& k) {
                           return static_cast<CCDNCoupler*>(o)->AddCoupling(k, "1").get();
                       }},
        CollectionCase{"CRaskSystem", [] { return std::make_shared<CRaskSystem>(); },
                       [](QObject* o, const QString& k) {
                           return static_cast<CRaskSystem*>(o)->AddInstrument(k, "010").get();
                       }},
        CollectionCase{"CRaskNetworks", [] { return std::make_shared<CRaskNetworks>(); },
                       [](QObject* o, const QString& k) {
                           return static_cast<CRaskNetworks*>(o)->AddNetwork(k).get();
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemModel, AddByNameSetsTheFieldsAndADuplicateKeepsTheFirst)
{
    CTavoSYSTEM system;
    // Called by name, Add takes the instrument's name, id and number in that order; the name is
    // the key.
    QObject* item = CallByName(&system, "Add", CallType::Method, {"Voltage dips", "DIPS1", "10"}).value<QObject*>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Get(item, "InstrumentName").toString(), "Voltage dips");
    EXPECT_EQ(Get(item, "InstrumentId").toString(), "DIPS1");
    EXPECT_EQ(Get(item, "IDNumber").toString(), "10");
    EXPECT_EQ(CallByName(&system, "Add", CallType::Method, {"VOLTAGE DIPS", "OTHER", "11"}).value<QObject*>(),
              nullptr);
    // The refused Add carried "OTHER" and "11", and neither may reach the item that was there
    // first.
    EXPECT_EQ(Get(item, "InstrumentId").toString(), "DIPS1");
    EXPECT_EQ(Get(item, "IDNumber").toString(), "10");
}

TEST(SystemModel, ParameterThenModesOfTheSameParameter)
{
    CTavoInstrument instrument;
    // AddParameter has two uses. With a new name it creates the parameter and returns it; with a
    // held name and mode details it adds a mode to that parameter and returns null.
    auto parameter = instrument.AddParameter("VOLTAGE");
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->Count(), 0);
    // Null does not mean that nothing happened: the mode was added, and the count goes from 0 to
    // 1. Check the count, not the result.
    EXPECT_EQ(instrument.AddParameter("VOLTAGE", "NUMERIC", "Numeric", 1), nullptr);
    EXPECT_EQ(parameter->Count(), 1);
    // The same mode name again is a duplicate within the parameter, so the count stays at 1.
    EXPECT_EQ(instrument.AddParameter("VOLTAGE", "NUMERIC", "Numeric", 1), nullptr);
    EXPECT_EQ(parameter->Count(), 1);
    // The parameter is found in any case, so "voltage" gets the second mode instead of becoming a
    // new parameter.
    instrument.AddParameter("voltage", "STATE", "States", 2);
    ASSERT_EQ(parameter->Count(), 2);
    EXPECT_EQ(parameter->ModeItem(1)->ModeName(), "NUMERIC");
    EXPECT_EQ(parameter->ModeItem(2)->DisplayName(), "States");
    EXPECT_EQ(parameter->ModeItem(2)->ModeIndex(), 2);
}

// Counts take any value as a whole number, half to even; a bad value raises
// and leaves the count as it was.
TEST(SystemModel, CountsConvertThroughTheNumberRules)
{
    struct Case {
        QVariant value;
        int error;
        int expected;
    };
    // The counts have the 16-bit range: 40000 is above 32767 and raises 6, while -32768 is the
    // lowest value allowed. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text
    // that is no number, empty text included, raises 13.
    const Case cases[] = {
        {QStringLiteral("2"), 0, 2},     {QStringLiteral(" 3 "), 0, 3}, {2.5, 0, 2},
        {3.5, 0, 4},                     {QStringLiteral(""), 13, 7},   {QStringLiteral("x"), 13, 7},
        {QStringLiteral("40000"), 6, 7}, {-32768, 0, -32768},
    };
    for (const char* member : {"NumberofNumerics", "NumberofStates", "NumberOfGenerals"}) {
        for (const Case& c : cases) {
            CTavoInstrument instrument;
            // Starting from 7 makes a refused value visible: the member must still read 7, which a
            // reset to 0 would not give.
            Let(&instrument, member, 7);
            EXPECT_EQ(ErrorOf([&] { Let(&instrument, member, c.value); }), c.error) << member;
            EXPECT_EQ(Get(&instrument, member).toInt(), c.expected) << member << c.value.toString().toStdString();
        }
    }
    CMode mode;
    // Text is rounded like a number, so "2.5" is accepted and gives 2.
    EXPECT_EQ(ErrorOf([&] { mode.SetModeIndex(QStringLiteral("2.5")); }), 0);
    EXPECT_EQ(mode.ModeIndex(), 2);
    CRaskSystem rask;
    Let(&rask, "NetworkCount", QStringLiteral("2"));
    EXPECT_EQ(Get(&rask, "NetworkCount").toInt(), 2);
    Let(&rask, "NetworkCount", 2.5);
    EXPECT_EQ(rask.NetworkCount(), 2);
    EXPECT_EQ(ErrorOf([&] { Let(&rask, "NetworkCount", QStringLiteral("x")); }), 13);
    EXPECT_EQ(rask.NetworkCount(), 2);
    CRaskNetwork network;
    // 70000 is beyond the 16-bit range, so it raises 6 and the new network keeps its 0.
    EXPECT_EQ(ErrorOf([&] { Let(&network, "NumberofPulses", 70000); }), 6);
    EXPECT_EQ(network.NumberofPulses(), 0);
}

// Flush empties the list of items and nothing else, so a system can be filled again without
// setting its type, counts or coupler flag anew.
TEST(SystemModel, FlushKeepsTheSystemFields)
{
    CTavoSYSTEM system;
    system.SetSystemType("System Live");
    system.AddInstrument("A", "A", "10");
    system.Flush();
    EXPECT_EQ(system.Count(), 0);
    EXPECT_EQ(system.SystemType(), "System Live");

    CRaskSystem rask;
    // The fields get values other than zero or empty text, so a flush that reset them would be
    // noticed.
    rask.SetNetworkCount(3);
    rask.SetFaultyPulses(1);
    rask.SetSystemType("Non Live: User Defined");
    rask.SetCouplerExists("YES");
    rask.AddInstrument("PNW_01_01", "010");
    rask.Flush();
    EXPECT_EQ(rask.Count(), 0);
    EXPECT_EQ(rask.NetworkCount(), 3);
    EXPECT_EQ(rask.FaultyPulses(), 1);
    EXPECT_EQ(rask.SystemType(), "Non Live: User Defined");
    EXPECT_EQ(rask.CouplerExists(), "YES");
}

TEST(SystemModel, MembersOfTheOtherModelFailByName)
{
    CTavoSYSTEM system;
    EXPECT_EQ(ErrorOf([&] { Get(&system, "NetworkCount"); }), 438);
    EXPECT_EQ(ErrorOf([&] { Let(&system, "FaultyPulses", 0); }), 438);
    // This is the two-argument form that CRaskSystem takes, while Add on this class takes three.
    // The test asks for some error without fixing its number, and for no half-added item.
    EXPECT_NE(ErrorOf([&] { CallByName(&system, "Add", CallType::Method, {"PNW_01_01", "010"}); }), 0);
    EXPECT_EQ(system.Count(), 0);
    auto item = system.AddInstrument("A", "A", "10");
    // The instruments of this model have no such limits; those of CRaskSystem do, as the next test
    // shows.
    EXPECT_EQ(ErrorOf([&] { Get(item.get(), "MaxVoltage"); }), 438);
    EXPECT_EQ(ErrorOf([&] { Get(item.get(), "MinRepetition"); }), 438);
}

TEST(PulseGeneratorModel, DuplicateNameKeepsTheFirstNumberAndLimitsHoldText)
{
    CRaskSystem rask;
    QObject* item = CallByName(&rask, "Add", CallType::Method, {"PNW_01_01", "010"}).value<QObject*>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(CallByName(&rask, "Add", CallType::Method, {"pnw_01_01", "011"}).value<QObject*>(), nullptr);
    EXPECT_EQ(rask.Count(), 1);
    EXPECT_EQ(Get(item, "IDNumber").toString(), "010");
    // Limits are kept as text whatever type is given: 1500 reads back as "1500" and 0.5 as "0.5".
    Let(item, "MaxVoltage", 1500);
    EXPECT_EQ(Get(item, "MaxVoltage").toString(), "1500");
    Let(item, "MinRepetition", 0.5);
    EXPECT_EQ(Get(item, "MinRepetition").toString(), "0.5");
}

TEST(CouplerModel, LimitsAndCouplings)
{
    CCDNCoupler coupler;
    EXPECT_EQ(coupler.Count(), 0);
    // Flushing a coupler that holds nothing is allowed, and the limits can still be read
    // afterwards.
    coupler.Flush();
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(coupler.VoltageLimits(i), QString());
    // The limits are numbered 1 to 8, and one not yet set reads as empty text. Outside that range,
    // reading 9 and writing 0 both raise 9.
    EXPECT_EQ(ErrorOf([&] { coupler.VoltageLimits(9); }), 9);
    EXPECT_EQ(ErrorOf([&] { coupler.SetVoltageLimits(0, "1"); }), 9);
    // Position 8 is the upper bound and must be accepted; the number 230 is stored as the text
    // "230".
    coupler.SetVoltageLimits(8, 230);
    EXPECT_EQ(coupler.VoltageLimits(8), "230");
    auto l1 = coupler.AddCoupling("L1", "1");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->CouplingId(), "1");
    // "l1" matches the held "L1", so the new id "2" is dropped and the first coupling keeps "1".
    EXPECT_EQ(coupler.AddCoupling("l1", "2"), nullptr);
    EXPECT_EQ(coupler.Count(), 1);
    EXPECT_EQ(coupler.CouplingItem(1)->CouplingId(), "1");
}

} // namespace
