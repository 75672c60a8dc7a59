/*
 * Tests the checks the editor runs on variation values: a single value against its minimum and
 * minimum step, the TEVENT and TINTERVAL pair against whole mains periods, and T1 + T2 + T3
 * against the repetition rate. Each test fills the global CurrentTest through Add(), queues an
 * answer for a message box it expects, calls the check, and reads the box back from the
 * TestResponder. The position in which a variation is added is the index later passed to
 * ValidateEventTiming(), so the order of the Add() calls matters.
 */
#include "platform/ui/Dialogs.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/ValidationChecks.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

class ValidationChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        CurrentTest = std::make_shared<CTestInfo>();
        // At 50 Hz one period lasts 0.02 s; the expected sums of the event pair rest on this.
        MainsFrequency = 50;
        LoadPulse1();
        // The MESK test selects item 0, so the list must hold nothing before the entry it adds.
        Pulse1->cmbPulseList->clear();
    }
    void TearDown() override
    {
        // A queued answer left over means an expected box never came up. This has to be read
        // before Clear().
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
        MainsFrequency = 0;
    }
    // A numeric variation keyed by its own identifier.
    std::shared_ptr<CVariation> Add(const QString& id, int mode, const QString& initial, const QString& final,
                                    const QString& units, const QString& minStep = "1")
    {
        CurrentTest->AddMultiParam(id, "NUMERIC", id, mode, "0", "10000", initial, final, "1", minStep, initial, units);
        return CurrentTest->Item(id)->Item(1);
    }
    QString LastPrompt() const
    {
        // With no box shown the result is an empty string, so a prompt comparison fails instead of
        // last() reading an empty list.
        const auto& shown = ui::TestResponder::Instance().Shown();
        return shown.isEmpty() ? QString() : shown.last().prompt;
    }
    int Shown() const { return ui::TestResponder::Instance().Shown().size(); }
};

TEST_F(ValidationChecks, ValueBelowItsMinimum)
{
    Add("VOLTAGE", 0, "5", "5", "%");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    // The run has to be under way first, or the stopped mark checked below would not show that the
    // refusal set it.
    MarkRunUnderWay();
    EXPECT_FALSE(ValidateEventTiming(5, 1, "Initial Value", 10));
    EXPECT_TRUE(LastPrompt().contains("\rVOLTAGE : Initial Value 5\rThis should at least be 10"));
    EXPECT_TRUE(LastPrompt().startsWith("Message 1 : Invalid Test Setup "));
    EXPECT_EQ(ui::TestResponder::Instance().Shown().last().title, "Test Sequnce Error");
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_TRUE(ValidateEventTiming(10, 1, "Initial Value", 10)); // equal passes
}

TEST_F(ValidationChecks, MultiplesOfTheMinimumStep)
{
    // The minimum step is 5: 10 is two whole steps and passes, while 12 leaves a remainder of 2
    // and is refused.
    Add("LEVEL", 0, "10", "10", "V", "5");
    EXPECT_TRUE(ValidateEventTiming(10, 1, "Initial Value", 0));
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(ValidateEventTiming(12, 1, "Initial Value", 0));
    EXPECT_TRUE(LastPrompt().contains("LEVEL : Initial Value 12\rThis value can only be multiples of 5"));
    Add("ONE", 0, "3", "3", "V", "1");
    EXPECT_TRUE(ValidateEventTiming(3.5, 2, "Initial Value", 0)); // a step of 1 is not checked
}

TEST_F(ValidationChecks, EventPairBelowTwoPeriods)
{
    Add("TEVENT", 1, "0.5", "0.5", "periods")->SetCurrValue("0.5");
    // 0.02 s is one period at 50 Hz, so the pair adds up to 0.5 + 1 = 1.5 periods, below the
    // required 2, although the two variations use different units.
    Add("TINTERVAL", 1, "0.02", "1", "s")->SetCurrValue("0.02");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(ValidateEventTiming(0.5f, 1, "Initial Value", 1));
    EXPECT_TRUE(LastPrompt().contains("TEvent + TInterval >= 2 periods \r0.5 + 1 =  1.5"));
    // A step value below its minimum is checked for multiples only.
    const int before = Shown();
    EXPECT_TRUE(ValidateEventTiming(0.1f, 1, "Step Value", 1));
    EXPECT_EQ(Shown(), before);
}

TEST_F(ValidationChecks, EventPairWithoutItsPartnerIsNotJudged)
{
    Add("TEVENT", 1, "0.5", "0.5", "periods");
    // 0.5 is below the minimum of 1 passed in, yet without a TINTERVAL in the test the value is
    // accepted and no box appears.
    EXPECT_TRUE(ValidateEventTiming(0.5f, 1, "Initial Value", 1));
    EXPECT_TRUE(ValidateTEvent_TInterval("0.5", "Initial Value", "0.3", "Initial Value"));
    EXPECT_EQ(Shown(), 0);
}

TEST_F(ValidationChecks, WholePeriods)
{
    Add("TEVENT", 0, "0.01", "0.01", "s");
    Add("TINTERVAL", 0, "0.03", "0.03", "s");
    // 0.01 + 0.03 = 0.04 s, exactly two periods. The next call gives 0.03 s, or 1.5 periods, and
    // is refused although the stored interval is still 0.03: the arguments are judged, not the
    // stored values.
    EXPECT_TRUE(ValidateTEvent_TInterval("0.01", "Initial Value", "0.03", "Initial Value"));
    EXPECT_FALSE(ValidateTEvent_TInterval("0.01", "Initial Value", "0.02", "Final Value"));
}

TEST_F(ValidationChecks, MeskTransitionTimesAgainstTheRepetitionRate)
{
    Pulse1->cmbPulseList->addItem("MESK VOLTAGE TRANSITION");
    Pulse1->cmbPulseList->setCurrentIndex(0);
    // The rate runs from 1000 to 500. The sum of 600 would fit the initial value, so the refusal
    // shows that the final 500 is the one compared.
    Add("Repetition Rate", 1, "1000", "500", "ms");
    Add("T1", 0, "200", "200", "ms");
    Add("T2", 0, "200", "200", "ms");
    Add("T3", 0, "200", "200", "ms");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(ValidatePNWMesk());
    EXPECT_EQ(LastPrompt(), "RepRate must be greater than T1+ T2 + T3\r \rRepRate = 500\rT1 + T2 + T3 ->  200  +  200  +  "
                            "200 =  600\r\r");
    // 100 + 150 + 250 = 500 equals the rate and is accepted.
    CurrentTest->Item("T1")->Item(1)->SetInitialValue("100");
    CurrentTest->Item("T2")->Item(1)->SetInitialValue("150");
    CurrentTest->Item("T3")->Item(1)->SetInitialValue("250");
    EXPECT_TRUE(ValidatePNWMesk());
    // Without MESK in the selected pulse's name the rule does not apply: even 100 + 150 + 900 =
    // 1150 passes.
    Pulse1->cmbPulseList->setItemText(0, "VOLTAGE TRANSITION");
    CurrentTest->Item("T3")->Item(1)->SetInitialValue("900");
    EXPECT_TRUE(ValidatePNWMesk());
}

} // namespace
