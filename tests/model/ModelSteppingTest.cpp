/*
 * Checks how a test steps through its parameters and what a pulse hands to the engine.
 * ResetRunValues brings the parameters to their start, PULSE passes changed values to the engine
 * in the global ActiveEngine, and PulseIncrement moves on to the next combination. The fixture
 * puts a recording engine into that global, so the calls of one pulse can be compared as name and
 * value pairs. The order of adding matters: the first parameter advances fastest, and a later one
 * moves when those before it are through.
 */
#include "RecordingEngine.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

#include <gtest/gtest.h>

namespace {

using Calls = QList<QPair<QString, QString>>;

class SteppingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture keeps its own pointer, because PULSE works through ActiveEngine while the
        // test needs Take on the same object.
        engine = std::make_shared<RecordingEngine>();
        ActiveEngine = engine;
    }
    void TearDown() override { ActiveEngine.reset(); }

    void AddRamp(const QString& id, int mode, const QString& initial, const QString& final_, const QString& step,
                 const QString& current)
    {
        test.AddMultiParam(id, "NUMERIC", id, mode, "", "1000", initial, final_, step, "", current, "");
    }
    void AddStates(const QString& id, const QStringList& names, int start)
    {
        // The first name creates the parameter, so names must not be empty; the others are
        // appended as states 2, 3 and so on. start is counted from 1.
        test.AddMultiParam(id, "STATE", names.first(), 0, "", "", "", "", "", "", "", "");
        for (int i = 1; i < names.size(); ++i)
            test.Item(id)->Add(names[i], 0, "", "", "", "", "", "", "", "", false);
        test.Item(id)->SetCurrentStateIndex(start);
    }
    // The run values of every parameter, as the engine would read them.
    QStringList RunValues() const
    {
        // A ramp's value is taken as it is formatted, often with a leading blank, so comparisons
        // must either expect the blank or trim it.
        QStringList values;
        for (const auto& p : test.MultiCollection) {
            if (p->VariationType() == "STATE")
                values << p->Item(p->RunStateIndex())->Name();
            else
                values << p->Item(1)->RunValue();
        }
        return values;
    }
    // Run values visited by a single ramp from reset to its end.
    QStringList Visit(int maxEvents = 20)
    {
        QStringList visited;
        test.ResetRunValues();
        for (int i = 0; i < maxEvents; ++i) {
            visited << RunValues().join("|");
            const QStringList before = RunValues();
            // An advance at the end leaves the values as they are, which ends the walk after the
            // last value was recorded. For 0 to 10 by 5 that gives three entries; maxEvents stops
            // a sequence that would not end.
            test.PulseIncrement();
            if (RunValues() == before)
                break;
        }
        return visited;
    }

    std::shared_ptr<RecordingEngine> engine;
    CTestInfo test;
};

} // namespace

TEST_F(SteppingTest, OdometerWithRampAndStatesHandsOverWhatChanged)
{
    AddRamp("VOLTAGE", 1, "0", "10", "5", "0");
    AddStates("PHASE", {"A", "B"}, 1);
    test.ResetRunValues();

    // The reset marks both parameters as changed, so the first pulse hands over both. Then VOLTAGE
    // moves alone until the third advance, which restarts it at 0 and moves PHASE to B.
    const QList<Calls> expected = {
        {{"VOLTAGE", " 0"}, {"PHASE", "A"}},
        {{"VOLTAGE", " 5"}},
        {{"VOLTAGE", " 10"}},
        {{"VOLTAGE", " 0"}, {"PHASE", "B"}},
        {{"VOLTAGE", " 5"}},
        {{"VOLTAGE", " 10"}},
    };
    const QStringList values = {"0|A", "5|A", "10|A", "0|B", "5|B", "10|B"};
    for (int event = 0; event < expected.size(); ++event) {
        test.PULSE(1);
        EXPECT_EQ(engine->Take(), expected[event]) << "event " << event;
        QStringList numbers;
        for (const QString& v : RunValues())
            numbers << v.trimmed();
        EXPECT_EQ(numbers.join("|"), values[event]) << "event " << event;
        test.PULSE(1); // a repetition sends nothing new
        EXPECT_TRUE(engine->Take().isEmpty());
        test.PulseIncrement();
    }
    // At the end nothing advances any more.
    EXPECT_EQ(RunValues(), (QStringList{" 10", "B"}));
    test.PULSE(1);
    EXPECT_TRUE(engine->Take().isEmpty());
}

TEST_F(SteppingTest, RampsVisitTheirValues)
{
    struct Case {
        QString initial, final_, step, current;
        QStringList visited;
    };
    // A ramp starts at its current value, not at the initial one, as the third row shows. A step
    // that would pass the final value ends on the final text as given: 9 + 3 passes 10, so the
    // entry is "10" without a blank, while 5 + 5 lands on it and reads " 10".
    const Case cases[] = {
        {"0", "10", "3", "0", {" 0", " 3", " 6", " 9", "10"}},
        {"230", "0", "100", "230", {" 230", " 130", " 30", "0"}},
        {"0", "10", "5", "5", {" 5", " 10"}},
        {"4", "4", "1", "4", {" 4"}},
        {"0", "1", ".1", "0", {" 0", " .1", " .2", " .3", " .4", " .5", " .6", " .7", " .8", " .9", " 1"}},
    };
    for (const Case& c : cases) {
        test.Flush();
        AddRamp("R", 1, c.initial, c.final_, c.step, c.current);
        EXPECT_EQ(Visit(), c.visited) << c.initial.toStdString() << ".." << c.final_.toStdString();
    }
}

TEST_F(SteppingTest, StateListsRunFromTheirStart)
{
    AddStates("S", {"X", "Y", "Z"}, 2);
    EXPECT_EQ(Visit(), (QStringList{"Y", "Z"}));
    test.ResetRunValues();
    EXPECT_EQ(test.Item("S")->RunStateIndex(), 2);

    test.Flush();
    AddStates("S", {"X", "Y", "Z"}, 3);
    EXPECT_EQ(Visit(), (QStringList{"Z"}));
}

TEST_F(SteppingTest, StaticParameterBeforeAnAdvancingOneIsHandedAgain)
{
    AddRamp("FIXED", 0, "7", "7", "", "7");
    AddRamp("R", 1, "0", "2", "1", "0");
    test.ResetRunValues();
    test.PULSE(1);
    EXPECT_EQ(engine->Take(), (Calls{{"FIXED", " 7"}, {"R", " 0"}}));
    // FIXED keeps its value, yet the advance marks it again on the way to R.
    test.PulseIncrement();
    test.PULSE(1);
    EXPECT_EQ(engine->Take(), (Calls{{"FIXED", " 7"}, {"R", " 1"}}));
}

TEST_F(SteppingTest, ZeroStepAbsorbsEveryAdvance)
{
    AddRamp("FIRST", 1, "0", "5", "5", "0");
    AddRamp("STUCK", 1, "0", "10", "0", "0");
    AddRamp("LAST", 1, "0", "10", "5", "0");
    test.ResetRunValues();
    test.PULSE(1);
    engine->Take();
    test.PulseIncrement(); // FIRST reaches its end
    test.PULSE(1);
    EXPECT_EQ(engine->Take(), (Calls{{"FIRST", " 5"}}));
    for (int i = 0; i < 3; ++i) {
        test.PulseIncrement(); // STUCK takes the advance, FIRST restarts
        test.PULSE(1);
        EXPECT_EQ(engine->Take(), (Calls{{"FIRST", " 0"}, {"STUCK", " 0"}})) << i;
        // Brings FIRST back to its end at 5, so the next round starts from the same state.
        test.PulseIncrement();
        engine->Take();
        test.PULSE(1);
        engine->Take();
    }
    EXPECT_EQ(test.Item("LAST")->Item(1)->RunValue(), " 0");
}

TEST_F(SteppingTest, VoltageDipsGetsOneAllCallPerPulse)
{
    test.SetPulseType("Ac Voltage Dips");
    AddRamp("VOLTAGE", 1, "0", "10", "5", "0");
    AddStates("PHASE", {"A", "B"}, 1);
    test.ResetRunValues();
    // No PulseIncrement runs here, so even a plain repetition sends the ALL call again, unlike the
    // single handover.
    for (int i = 0; i < 3; ++i) {
        test.PULSE(1);
        EXPECT_EQ(engine->Take(), (Calls{{"ALL", "ALL"}}));
    }
    // The flags stay set: nothing was handed singly.
    EXPECT_TRUE(test.Item("PHASE")->RunValueChanged());

    CTestInfo empty;
    empty.SetPulseType("AC VOLTAGE DIPS");
    empty.PULSE(1);
    EXPECT_TRUE(engine->Take().isEmpty());
}

TEST_F(SteppingTest, EngineErrorsReachTheCallerAndKeepTheFlag)
{
    AddRamp("R", 1, "0", "10", "5", "0");
    // Without an engine PULSE throws; the value stays marked as changed and is still due at a
    // later pulse.
    ActiveEngine.reset();
    EXPECT_THROW(test.PULSE(1), VbError);
    EXPECT_TRUE(test.Item("R")->Item(1)->RunValueChanged());
}
