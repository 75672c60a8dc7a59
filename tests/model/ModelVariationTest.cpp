/*
 * Checks the variation model by writing text through setters and reading back what was stored or
 * derived. A CVariation holds one fixed value or ramp, a CMultiVariations holds the named entries
 * of one parameter, and a CTestInfo holds such parameters next to its general ones. Event counts
 * build up along the same path: an entry's steps or a list's states give a parameter's count, and
 * the test multiplies them. Setter order matters, because a value is checked against what is
 * already stored.
 */
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/CCoil.h"

#include <gtest/gtest.h>

namespace {

// The maximum goes in first, since an empty one refuses positive values. The step goes in last,
// since it is checked against the span from initial to final value: over 0 to 10 a step of 12 is
// refused.
CVariation Ramp(int mode, const QString& initial, const QString& final_, const QString& current,
                const QString& step, const QString& max = QStringLiteral("1000"))
{
    CVariation v;
    v.SetMaxValue(max);
    v.SetMode(mode);
    v.SetInitialValue(initial);
    v.SetFinalValue(final_);
    v.SetCurrValue(current);
    v.SetStepValue(step);
    return v;
}

} // namespace

TEST(CVariationTest, NewVariationReadsOneStepAndNoTotal)
{
    CVariation v;
    EXPECT_EQ(v.NumSteps(), "1");
    EXPECT_EQ(v.TotalNumSteps(), "");
    EXPECT_TRUE(v.RunValueChanged());
    EXPECT_EQ(v.Mode(), 0);
}

// An empty maximum acts as a limit of zero: "5" and "3" are dropped without an error and leave the
// fields empty, while "0" and "-4" are stored.
TEST(CVariationTest, EmptyMaximumRefusesPositiveValues)
{
    CVariation v;
    v.SetInitialValue("5");
    v.SetFinalValue("3");
    EXPECT_EQ(v.InitialValueText(), "");
    EXPECT_EQ(v.FinalValue(), "");
    v.SetInitialValue("0");
    v.SetFinalValue("-4");
    EXPECT_EQ(v.InitialValueText(), "0");
    EXPECT_EQ(v.FinalValue(), "-4");
}

// The count is span divided by step plus one and is not rounded: 10 / 3 + 1 reads
// 4.33333333333333. A refused step leaves its field empty, a step of zero is stored but not
// divided by, and both end with one step and no total.
TEST(CVariationTest, LinearStepRules)
{
    struct Case {
        QString step;
        QString storedStep;
        QString numSteps;
        QString total;
    };
    const Case cases[] = {
        {"3", "3", "4.33333333333333", "4.33333333333333"},
        {"10", "10", "2", "2"},
        {"12", "", "1", ""}, // wider than the span: refused
        {"0", "0", "1", ""},
    };
    for (const Case& c : cases) {
        CVariation v = Ramp(1, "0", "10", "0", c.step);
        EXPECT_EQ(v.StepValue(), c.storedStep) << c.step.toStdString();
        EXPECT_EQ(v.NumSteps(), c.numSteps) << c.step.toStdString();
        EXPECT_EQ(v.TotalNumSteps(), c.total) << c.step.toStdString();
    }
}

// The ramp's two ends are the limits even when it falls: "300" becomes 230, "-5" becomes 0, and
// the run value follows the current one. The count is 230 / 23 + 1 = 11.
TEST(CVariationTest, DecreasingRampClampsCurrentAndRunValues)
{
    CVariation v = Ramp(1, "230", "0", "230", "23");
    EXPECT_EQ(v.NumSteps(), "11");
    EXPECT_EQ(v.TotalNumSteps(), "11");
    v.SetCurrValue("300");
    EXPECT_EQ(v.CurrValue(), "230");
    EXPECT_EQ(v.RunValue(), "230");
    v.SetCurrValue("-5");
    EXPECT_EQ(v.CurrValue(), "0");
    EXPECT_EQ(v.RunValue(), "0");
    v.SetRunValue("12");
    EXPECT_EQ(v.RunValue(), "12");

    CVariation up = Ramp(1, "0", "10", "0", "2");
    up.SetRunValueChanged(false);
    up.SetRunValue("12");
    EXPECT_EQ(up.RunValue(), "10");
    EXPECT_TRUE(up.RunValueChanged());
}

// Changing the mode after the values are in writes the bare interval count, 10 / 2 = 5, without
// one for the starting point. The blank in " 5" stands where the falling ramp has its minus sign,
// so it matters when texts are compared.
TEST(CVariationTest, ModeLetWritesIntervalCountsWithoutPlusOne)
{
    CVariation v = Ramp(0, "0", "10", "0", "2");
    v.SetMode(1);
    EXPECT_EQ(v.NumSteps(), " 5");
    EXPECT_EQ(v.Operation(), "Linear");
    // Writing the current value again, even unchanged, recounts with the starting point: 10 / 2 +
    // 1 = 6.
    v.SetCurrValue("0");
    EXPECT_EQ(v.NumSteps(), "6");

    CVariation down = Ramp(0, "10", "0", "10", "2");
    down.SetMode(2);
    EXPECT_EQ(down.NumSteps(), "-5");
    EXPECT_EQ(down.TotalNumSteps(), "-5");
    EXPECT_EQ(down.Operation(), "Number");
    down.SetMode(0);
    EXPECT_EQ(down.Operation(), "Static");
    down.SetMode(7);
    EXPECT_EQ(down.Operation(), "Static");
}

// In mode 2 the text given as step is the number of intervals. Five over 0 to 10 give a step of 10
// / 5 = 2 and six points; asking for four gives 2.5 and five points.
TEST(CVariationTest, NumberModeWorkedExample)
{
    CVariation v = Ramp(2, "0", "10", "0", "5");
    EXPECT_EQ(v.TotalNumSteps(), "5");
    EXPECT_EQ(v.StepValue(), "2");
    EXPECT_EQ(v.NumSteps(), "6");
    v.SetNumSteps("4");
    EXPECT_EQ(v.TotalNumSteps(), "4");
    EXPECT_EQ(v.NumSteps(), "5");
    EXPECT_EQ(v.StepValue(), "2.5");
}

TEST(CVariationTest, InitialValueRaisesStartOnly)
{
    CVariation v;
    v.SetMaxValue("10");
    v.SetMode(1);
    v.SetFinalValue("10");
    v.SetCurrValue("2");
    v.SetStepValue("2");
    // Kept for comparison, because a recount over 5 to 10 with step 2 would give 3.5.
    const QString stepsBefore = v.NumSteps();
    v.SetInitialValue("5");
    EXPECT_EQ(v.CurrValue(), "5");
    EXPECT_EQ(v.RunValue(), "2");
    EXPECT_EQ(v.NumSteps(), stepsBefore);
}

// The source has no initial value, yet the copy holds the text "0", so a copy need not equal its
// source text for text.
TEST(CVariationTest, CopyInfoTakesNumbersThroughTheGetters)
{
    CVariation source;
    source.SetName("V");
    CVariation copy;
    copy.CopyInfo(source);
    EXPECT_EQ(copy.InitialValueText(), "0");
    EXPECT_EQ(copy.NumStepsText(), "1");
    EXPECT_EQ(copy.Name(), "V");
}

TEST(CMultiVariationsTest, AddRefusesDuplicateNamesInAnyCase)
{
    CMultiVariations p;
    p.SetVariationType("STATE");
    ASSERT_TRUE(p.Add("PHASE A", 0, "", "", "", "", "", "", "", "", false));
    EXPECT_EQ(p.MaxLengthString(), " 10");
    EXPECT_FALSE(p.Add("phase a", 0, "", "", "", "", "", "", "", "", false));
    ASSERT_TRUE(p.Add("PHASE B", 0, "", "", "", "", "", "", "", "", false));
    ASSERT_TRUE(p.Add("N", 0, "", "", "", "", "", "", "", "", false));
    EXPECT_EQ(p.MaxLengthString(), " 10");
    EXPECT_EQ(p.Count(), 3);
}

// Each value must pass against those stored before it. The maximum here is 100, so the final value
// "300" is refused; the step "10" then has no span and is refused too, which leaves the count at
// 1.
TEST(CMultiVariationsTest, AddRunsTheSettersInOrder)
{
    CMultiVariations linear;
    linear.SetVariationType("NUMERIC");
    auto e = linear.Add("VOLTAGE", 1, "0", "100", "0", "300", "10", "1", "0", "V", false);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->FinalValue(), "");
    EXPECT_EQ(e->StepValue(), "");
    EXPECT_EQ(e->NumSteps(), "1");

    CMultiVariations number;
    number.SetVariationType("NUMERIC");
    e = number.Add("VOLTAGE", 2, "0", "10", "0", "10", "5", "1", "0", "V", true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->TotalNumSteps(), "5");
    EXPECT_EQ(e->StepValue(), "2");
    EXPECT_EQ(e->NumSteps(), "6");
    EXPECT_TRUE(e->Float());
}

TEST(CMultiVariationsTest, ItemAndStateIndexClamps)
{
    CMultiVariations p;
    p.SetVariationType("STATE");
    for (const char* name : {"A", "B", "C", "D"})
        p.Add(name, 0, "", "", "", "", "", "", "", "", false);
    EXPECT_EQ(p.Item(""), nullptr);
    EXPECT_THROW(p.Item("E"), VbError);
    EXPECT_EQ(p.Item("c")->Name(), "C");

    // With four states the index is held within 1 to 4, so 7 becomes 4 and -3 becomes 1. The run
    // index moves along.
    const std::pair<int, int> clamps[] = {{7, 4}, {0, 1}, {-3, 1}, {3, 3}};
    for (auto [given, stored] : clamps) {
        p.SetCurrentStateIndex(given);
        EXPECT_EQ(p.CurrentStateIndex(), stored) << given;
        EXPECT_EQ(p.RunStateIndex(), stored) << given;
        EXPECT_TRUE(p.RunValueChanged());
    }
    CMultiVariations numeric;
    numeric.SetVariationType("NUMERIC");
    numeric.SetCurrentStateIndex(9);
    EXPECT_EQ(numeric.CurrentStateIndex(), 1);
}

TEST(CMultiVariationsTest, EventCounts)
{
    CMultiVariations states;
    states.SetVariationType("STATE");
    for (const char* name : {"A", "B", "C", "D", "E"})
        states.Add(name, 0, "", "", "", "", "", "", "", "", false);
    states.SetCurrentStateIndex(2);
    EXPECT_EQ(states.lNumberofEvents(), 4);
    EXPECT_EQ(states.lTotalNumberofEvents(), 5);

    // A step count ending in a half goes to the even neighbour: 3.5 gives 4 but 2.5 gives 2. An
    // empty count still makes one event.
    const std::pair<const char*, int> rounding[] = {{"3.5", 4}, {"2.5", 2}, {"", 1}};
    for (auto [steps, events] : rounding) {
        CMultiVariations ramp;
        ramp.SetVariationType("NUMERIC");
        auto e = ramp.Add("V", 1, "", "100", "", "", "", "", "", "", false);
        e->SetNumSteps(steps);
        EXPECT_EQ(ramp.lNumberofEvents(), events) << steps;
    }
    CMultiVariations empty;
    empty.SetVariationType("NUMERIC");
    EXPECT_THROW(empty.lNumberofEvents(), VbError);
}

// The copy keeps the state a run starts from, 3, but not the state it has reached. Its entries are
// objects of its own.
TEST(CMultiVariationsTest, CopyInfoKeepsStartIndexAndClearsRunIndex)
{
    CMultiVariations p;
    p.SetVariationType("STATE");
    p.SetVariationID("PHASE");
    for (const char* name : {"A", "B", "C"})
        p.Add(name, 0, "", "", "", "", "", "", "", "", false);
    p.SetCurrentStateIndex(3);
    CMultiVariations copy;
    copy.CopyInfo(p);
    EXPECT_EQ(copy.CurrentStateIndex(), 3);
    EXPECT_EQ(copy.RunStateIndex(), 0);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_NE(copy.Item(1).get(), p.Item(1).get());
}

TEST(CGenParamTest, AllowedValues)
{
    CGenParam g;
    EXPECT_EQ(g.Count(), 0);
    g.Add("first");
    g.Add("50 Hz", "50 HZ");
    EXPECT_THROW(g.Add("again", "50 hz"), VbError);
    EXPECT_EQ(g.Count(), 2);
    EXPECT_EQ(g.Item(1)->Value(), "first");
    EXPECT_THROW(g.Item(""), VbError);
    EXPECT_THROW(g.Item("absent"), VbError);
    // Value and limit are kept as plain text with no check that they are numbers. CopyInfo carries
    // them over but leaves the allowed values behind.
    g.SetValue("not a number");
    g.SetMinValue("x");
    CGenParam copy;
    copy.CopyInfo(g);
    EXPECT_EQ(copy.Value(), "not a number");
    EXPECT_EQ(copy.MinValue(), "x");
    EXPECT_EQ(copy.Count(), 0);
}

TEST(CTestInfoTest, CreationFlushAndLookups)
{
    CTestInfo t;
    EXPECT_EQ(t.Status(), "Test Status");
    EXPECT_EQ(t.TestName(), "");
    auto coil = std::make_shared<CCoil>();
    t.SpecialObject = coil;
    t.SetPulseId(4);
    t.Flush();
    EXPECT_EQ(t.Status(), "Pass");
    EXPECT_EQ(t.TestName(), "Untitled");
    EXPECT_EQ(t.SpecialObject, coil);
    EXPECT_EQ(t.PulseId(), 4);

    // IsGenParam compares its argument as given with a key held in capitals, so "Frequency" is not
    // found although it was added in that spelling. IsMultiParam does ignore letter case.
    t.AddGenParam("Frequency", "");
    EXPECT_TRUE(t.IsGenParam("FREQUENCY"));
    EXPECT_FALSE(t.IsGenParam("Frequency"));
    t.AddMultiParam("VOLTAGE", "NUMERIC", "VOLTAGE", 0, "", "300", "230", "", "", "", "230", "V");
    EXPECT_TRUE(t.IsMultiParam("voltage"));
    EXPECT_EQ(t.Item(""), nullptr);
    EXPECT_THROW(t.Item("ABSENT"), VbError);
    EXPECT_NO_THROW(t.Remove("ABSENT"));
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.AddMultiParam("voltage", "NUMERIC", "X", 0, "", "", "", "", "", "", "", ""), nullptr);
    EXPECT_EQ(t.Count(), 1);
}

// Name and units lose their outer blanks, but the key keeps them. " UNOM " therefore finds the
// parameter and "Unom" does not, while " unom " collides because case is ignored.
TEST(CTestInfoTest, AddGenParamTrimsNameButKeysAsGiven)
{
    CTestInfo t;
    t.AddGenParam(" Unom ", " V ");
    EXPECT_EQ(t.GenParamItem(1)->Name(), "Unom");
    EXPECT_EQ(t.GenParamItem(1)->Units(), "V");
    EXPECT_EQ(t.GenParamItem(" UNOM ")->Name(), "Unom");
    EXPECT_THROW(t.GenParamItem("Unom"), VbError);
    EXPECT_THROW(t.AddGenParam(" unom ", ""), VbError);
    EXPECT_EQ(t.CountGeneralParameters(), 1);
}

// A parameter counts as dynamic when it can take more than one value: A has two states and B is a
// ramp, while C is fixed and D has a single state.
TEST(CTestInfoTest, NumDynamicSwapAndEvents)
{
    CTestInfo t;
    t.AddMultiParam("A", "STATE", "S1", 0, "", "", "", "", "", "", "", "");
    t.Item("A")->Add("S2", 0, "", "", "", "", "", "", "", "", false);
    t.AddMultiParam("B", "NUMERIC", "B", 1, "0", "10", "0", "10", "5", "", "0", "");
    t.AddMultiParam("C", "NUMERIC", "C", 0, "0", "10", "5", "", "", "", "5", "");
    t.AddMultiParam("D", "STATE", "ONLY", 0, "", "", "", "", "", "", "", "");
    EXPECT_EQ(t.NumDynamic(), 2);

    // Positions count from 1, and keys move with their objects, so "A" still finds the parameter
    // that is now third.
    t.SwapIndexes(3, 1);
    EXPECT_EQ(t.Item(1)->VariationID(), "C");
    EXPECT_EQ(t.Item(2)->VariationID(), "B");
    EXPECT_EQ(t.Item(3)->VariationID(), "A");
    EXPECT_EQ(t.Item("A"), t.Item(3));

    // Counts multiply across parameters, starting from 1 when there are none. Three states times a
    // ramp of 30 / 10 + 1 = 4 points give 12.
    CTestInfo none;
    EXPECT_EQ(none.lNumberofEvents(), 1);
    CTestInfo twelve;
    twelve.AddMultiParam("S", "STATE", "1", 0, "", "", "", "", "", "", "", "");
    twelve.Item("S")->Add("2", 0, "", "", "", "", "", "", "", "", false);
    twelve.Item("S")->Add("3", 0, "", "", "", "", "", "", "", "", false);
    twelve.Item("S")->SetCurrentStateIndex(1);
    twelve.AddMultiParam("R", "NUMERIC", "R", 1, "0", "30", "0", "30", "10", "", "0", "");
    EXPECT_EQ(twelve.lNumberofEvents(), 12);
}

// A ramp from 1 to 100000 by 1 has 99999 / 1 + 1 = 100000 events. Two of them make 10,000,000,000,
// more than a 32-bit int holds, so the result stays at the largest int.
TEST(CTestInfoTest, TotalEventsSaturateInsteadOfDroppingAFactor)
{
    CTestInfo t;
    t.AddMultiParam("A", "NUMERIC", "A", 1, "", "100000", "1", "100000", "1", "", "1", "");
    EXPECT_EQ(t.lTotalNumberofEvents(), 100000);
    t.AddMultiParam("B", "NUMERIC", "B", 1, "", "100000", "1", "100000", "1", "", "1", "");
    EXPECT_EQ(t.lTotalNumberofEvents(), 2147483647);
}

// The coil is shared by pointer, whereas general parameters are separate objects: setting "120" in
// the copy leaves "230" in the source. The pulse number and the allowed values are not carried
// over.
TEST(CTestInfoTest, CopyInfoSharesTheCoilAndCopiesTheRest)
{
    CTestInfo source;
    source.SpecialObject = std::make_shared<CCoil>();
    source.SetPulseId(9);
    source.SetDescription("d");
    source.AddGenParam("UNOM", "V");
    source.GenParamItem("UNOM")->SetValue("230");
    source.GenParamItem("UNOM")->Add("230");
    source.AddMultiParam("V", "NUMERIC", "V", 0, "", "300", "230", "", "", "", "230", "V");
    CTestInfo copy;
    copy.CopyInfo(source);
    EXPECT_EQ(copy.SpecialObject, source.SpecialObject);
    EXPECT_EQ(copy.PulseId(), 0);
    EXPECT_EQ(copy.Description(), "d");
    EXPECT_EQ(copy.GenParamItem("UNOM")->Count(), 0);
    copy.GenParamItem("UNOM")->SetValue("120");
    EXPECT_EQ(source.GenParamItem("UNOM")->Value(), "230");
    EXPECT_EQ(copy.Item("V")->Item(1)->InitialValueText(), "230");

    // A source without a coil does not clear the one the target already has.
    CTestInfo noCoil;
    auto kept = std::make_shared<CCoil>();
    copy.SpecialObject = kept;
    copy.CopyInfo(noCoil);
    EXPECT_EQ(copy.SpecialObject, kept);
}

TEST(CTestInfoTest, AddMultiVariationObjectRebuildsAStateList)
{
    // Prepared one-entry parameters, as the editor builds them; the first
    // has no initial value, the second a signed one.
    std::vector<std::shared_ptr<CMultiVariations>> prepared;
    const std::pair<const char*, const char*> states[] = {{"PHASE A", ""}, {"PHASE B", " .5"}, {"PHASE C", "2"}};
    for (auto [name, initial] : states) {
        // Each prepared object carries a single entry, and the call gathers them in vector order.
        // The maximum of 10 lets the positive initial values be accepted.
        auto p = std::make_shared<CMultiVariations>();
        p->SetVariationType("STATE");
        p->Add(name, 0, "", "10", initial, "", "", "", "", "V", false);
        prepared.push_back(p);
    }
    CTestInfo t;
    auto added = t.AddMultiVariationObject("PHASE", "STATE", prepared, 3, 9);
    ASSERT_TRUE(added);
    EXPECT_EQ(t.Item("phase"), added);
    EXPECT_EQ(added->VariationType(), "STATE");
    ASSERT_EQ(added->Count(), 3);
    EXPECT_EQ(added->Item(2)->Name(), "PHASE B");
    EXPECT_EQ(added->Item(3)->Units(), "V");
    // The start state is clamped into the list, the run state follows it.
    EXPECT_EQ(added->CurrentStateIndex(), 3);
    EXPECT_EQ(added->RunStateIndex(), 3);
    // Initial values are taken as the numbers they read.
    EXPECT_EQ(added->Item(1)->InitialValueText(), "0");
    EXPECT_EQ(added->Item(2)->InitialValueText(), "0.5");
    EXPECT_EQ(added->Item(3)->InitialValueText(), "2");

    // An identifier already held (any letter case) gives nothing and
    // changes nothing.
    EXPECT_EQ(t.AddMultiVariationObject("Phase", "STATE", prepared, 1, 1), nullptr);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Item("PHASE")->Count(), 3);
}
