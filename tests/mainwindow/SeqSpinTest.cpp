/*
 * Steps sequence parameters through the SeqSpin controls and reads the model back. A ramp moves
 * its current value by its step value towards the final or the initial value, and a state list
 * moves its current index. The tests prepare the parameters of a built RAMP TEST with Ramp or
 * SetStates, then step through the spin box itself or through SeqSpin_SpinUp and SeqSpin_SpinDown.
 */
#include "NumericFieldsFixture.h"

#include "vantor/model/CTestInfo.h"

namespace {

class SeqSpin : public variationtest::VariationEditorTest {
protected:
    void SetUp() override
    {
        VariationEditorTest::SetUp();
        Build(QStringLiteral("RAMP TEST"));
    }
    QSpinBox* Spin(int index) const { return On<QSpinBox>("SeqSpin", index); }
    void Ramp(const char* id, const char* initial, const char* final, const char* step, const char* current)
    {
        const auto values = Values(id);
        values->SetMode(1);
        values->SetMaxValue("1000");
        values->SetInitialValue(initial);
        values->SetFinalValue(final);
        values->SetStepValue(step);
        values->SetCurrValue(current);
    }
    void SetStates(const char* id, int count)
    {
        std::vector<std::shared_ptr<CMultiVariations>> states;
        for (int k = 1; k <= count; ++k) {
            auto state = std::make_shared<CMultiVariations>();
            state->Add(QStringLiteral("S%1").arg(k), 0, "0", "1", "0", "1", "1", "1", "0", "", false);
            states.push_back(state);
        }
        // The parameter already held under this id goes first, so the id then leads to the new
        // list, which starts at state 1.
        CurrentTest->Remove(id);
        CurrentTest->AddMultiVariationObject(id, "STATE", states, count, 1);
    }
};

TEST_F(SeqSpin, RampsStepTheirCurrentValue)
{
    EXPECT_EQ(Spin(1)->toolTip(), "Increments the Current value ");
    struct Case {
        const char* initial;
        const char* final;
        const char* current;
        bool up;
        const char* result;
    };
    const Case cases[] = {
        {"100", "40", "60", true, "40"},  // falling ramp: on is down
        {"100", "40", "60", false, " 80"}, // back is up, written with a blank
        {"100", "40", "40", true, "40"},  // ends hold
        {"100", "40", "100", false, "100"},
        {"0", "100", "100", true, "100"},
        {"0", "100", "0", false, "0"},
        {"0", "100", "20", true, "40"},
        {"0", "100", "20", false, "0"},
    };
    for (const Case& c : cases) {
        Ramp("LEVEL", c.initial, c.final, "20", c.current);
        // Cleared for each row, so the flag must come from this step, even where the value holds
        // at an end.
        TestChanged = false;
        if (c.up)
            Spin(1)->stepUp();
        else
            Spin(1)->stepDown();
        EXPECT_EQ(Values("LEVEL")->CurrValue(), c.result) << c.initial << ".." << c.final << " at " << c.current;
        EXPECT_EQ(Values("LEVEL")->RunValue(), c.result);
        EXPECT_TRUE(TestChanged);
        // The box stays at 0 after a step, because the stepped value is kept in the parameter.
        EXPECT_EQ(Spin(1)->value(), 0);
    }
}

TEST_F(SeqSpin, StatesStepTheirIndex)
{
    SetStates("PHASE SELECTION", 3);
    const auto states = CurrentTest->Item("PHASE SELECTION");
    TestChanged = false;
    // The list already stands at state 1, so the index holds there, yet the test still counts as
    // changed.
    SeqSpin_SpinDown(4);
    EXPECT_EQ(states->CurrentStateIndex(), 1);
    EXPECT_TRUE(TestChanged);
    SeqSpin_SpinUp(4);
    SeqSpin_SpinUp(4);
    EXPECT_EQ(states->CurrentStateIndex(), 3);
    EXPECT_EQ(states->RunStateIndex(), 3);
    SeqSpin_SpinUp(4);
    EXPECT_EQ(states->CurrentStateIndex(), 3);
}

TEST_F(SeqSpin, SpinStepsTheParameterAtItsPosition)
{
    Ramp("COUNT", "100", "1000", "100", "100");
    Ramp("LEVEL", "0", "100", "20", "0");
    // LEVEL leaves position 1 and COUNT takes it, so spin 1 now steps COUNT from 100 to 200.
    CurrentTest->SwapIndexes(1, 3);
    SeqSpin_SpinUp(1);
    EXPECT_EQ(Values("COUNT")->CurrValue(), "200");
    EXPECT_EQ(Values("LEVEL")->CurrValue(), "0");
}

} // namespace
