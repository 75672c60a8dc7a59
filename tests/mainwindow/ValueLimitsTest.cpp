/*
 * Tests the limits the editor derives from other values: the minimum of one half of the event pair
 * from the other half, the highest voltage from the nominal voltage UNOM, and the range of the
 * step field when it loses the focus. Each test builds the editor for one pulse type, changes the
 * variations held by CurrentTest, calls the function, and reads the result from its return value,
 * the variation or the field.
 */
#include "../editorbuilder/EditorBuilderFixture.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"

#include <QLineEdit>

namespace {

class ValueLimits : public editortest::BuiltEditorTest {
protected:
    void SetUp() override
    {
        BuiltEditorTest::SetUp();
        // Set after the base set-up so that this value holds whatever the base leaves behind;
        // TearDown() undoes the two in reverse order.
        MainsFrequency = 50;
    }
    void TearDown() override
    {
        MainsFrequency = 0;
        BuiltEditorTest::TearDown();
    }
    std::shared_ptr<CVariation> Entry(const char* id) const
    {
        return CurrentTest->Item(QString::fromLatin1(id))->Item(1);
    }
};

TEST_F(ValueLimits, EventPairLimitsEachOther)
{
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    const auto tEvent = Entry("TEVENT");
    const auto tInterval = Entry("TINTERVAL");
    // TEVENT in unit mode TIME (the pair's second option).
    tEvent->SetOptionMode(7);
    tEvent->SetMinValue(QStringLiteral("0"));
    tInterval->SetInitialValue(QStringLiteral("0.01"));
    tInterval->SetCurrValue(QStringLiteral("0.01"));
    // Two periods at 50 Hz are 0.04 s; less the interval of 0.01 s, that leaves 0.03 s for the
    // event.
    EXPECT_NEAR(GetMinimumValue(QStringLiteral("TEVENT")), 0.03, 1e-6);
    tEvent->SetMinValue(QStringLiteral("0.05"));
    // The variation's own minimum wins when it is the larger: 0.05 against 0.03.
    EXPECT_NEAR(GetMinimumValue(QStringLiteral("TEVENT")), 0.05, 1e-6);

    // TINTERVAL in unit mode PERIOD against an event of 0.5 periods.
    tInterval->SetOptionMode(6);
    tInterval->SetMinValue(QStringLiteral("0"));
    tEvent->SetInitialValue(QStringLiteral("0.5"));
    tEvent->SetCurrValue(QStringLiteral("0.5"));
    // In periods the same rule gives 2 - 0.5 = 1.5.
    EXPECT_NEAR(GetMinimumValue(QStringLiteral("TINTERVAL")), 1.5, 1e-6);
    // Only the current value changes; the initial value stays 0.5, so the new result shows that
    // the current one counts. 2 - 3 is negative, and the stored minimum of 0.01 applies.
    tEvent->SetCurrValue(QStringLiteral("3"));
    tInterval->SetMinValue(QStringLiteral("0.01"));
    EXPECT_NEAR(GetMinimumValue(QStringLiteral("TINTERVAL")), 0.01, 1e-6);
    EXPECT_NEAR(GetMinimumValue(QStringLiteral("VOLTAGE")), 0, 1e-9);
}

TEST_F(ValueLimits, VoltageLimitFollowsTheNominalVoltage)
{
    Build(QStringLiteral("AC VOLTAGE VARIATIONS"));
    const auto voltage = Entry("VOLTAGE");
    const auto unom = CurrentTest->GenParamItem(QStringLiteral("UNOM"));
    // The limit is 120 % of nominal, but at most 300 V. 230 V gives 276 V; 260 V would give 312 V
    // and is held at 300 V, which in percent is 300 / 260 * 100, about 115.4.
    const struct {
        const char* nominal;
        const char* units;
        double maximum;
    } cases[] = {{"230", "V", 276}, {"260", "V", 300}, {"230", "%", 120}, {"260", "%", 300.0 / 260 * 100}};
    for (const auto& c : cases) {
        unom->SetValue(QString::fromLatin1(c.nominal));
        voltage->SetUnits(QString::fromLatin1(c.units));
        // Put back to 1 before each call, so a limit left over from the previous case cannot pass
        // for a new one.
        voltage->SetMaxValue(QStringLiteral("1"));
        ChangeMaxVoltage(QStringLiteral("UNOM"));
        EXPECT_NEAR(voltage->MaxValue().toDouble(), c.maximum, 1e-9) << c.nominal << c.units;
    }
    voltage->SetMaxValue(QStringLiteral("1"));
    // Only a change of UNOM recalculates the limit; another parameter's name leaves the 1 in
    // place.
    ChangeMaxVoltage(QStringLiteral("FREQUENCY"));
    EXPECT_EQ(voltage->MaxValue(), "1");
    // An empty or non-numeric nominal voltage leaves the limit.
    for (const char* bad : {"", "abc"}) {
        unom->SetValue(QString::fromLatin1(bad));
        ChangeMaxVoltage(QStringLiteral("UNOM"));
        EXPECT_EQ(voltage->MaxValue(), "1") << bad;
    }
}

TEST_F(ValueLimits, StepFieldKeptInItsRangeWhenItLosesTheFocus)
{
    Build(QStringLiteral("AC VOLTAGE VARIATIONS"));
    const auto voltage = Entry("VOLTAGE");
    voltage->SetInitialValue(QStringLiteral("0"));
    voltage->SetFinalValue(QStringLiteral("100"));
    voltage->SetMinStepValue(QStringLiteral("5"));
    auto* field = Element<QLineEdit>(Pulse1, QStringLiteral("txtStepValue"), 1);
    ASSERT_TRUE(field);
    // A text is put in the panel so that the check after the loop can tell that leaving the field
    // clears it.
    Pulse1->Panel(1)->SetText(QStringLiteral("hint"));
    // In mode 1 the field holds a step size, kept between the minimum step 5 and the span 100 - 0
    // = 100. In mode 2 it holds a number of steps, kept between 1 and 100 / 5 = 20. In mode 0 it
    // becomes 0 whatever was typed.
    const struct {
        int mode;
        const char* typed;
        const char* kept;
    } cases[] = {{1, "150", "100"}, {1, "2", "5"}, {2, "30", "20"}, {2, "0", "1"}, {0, "7", "0"}};
    for (const auto& c : cases) {
        voltage->SetMode(c.mode);
        field->setText(QString::fromLatin1(c.typed));
        StepValueLostFocus(1);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.kept)) << c.mode << " " << c.typed;
    }
    EXPECT_EQ(Pulse1->Panel(1)->Text(), "");
    // A minimum step of 0 sets no upper limit on the number of steps.
    voltage->SetMode(2);
    voltage->SetMinStepValue(QStringLiteral("0"));
    field->setText(QStringLiteral("500"));
    StepValueLostFocus(1);
    EXPECT_EQ(field->text(), "500");
}

} // namespace
