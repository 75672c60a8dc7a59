#include "NumericFieldsFixture.h"

#include "vantor/base/Texts.h"

#include <QTest>

namespace {

class NumericFields : public variationtest::VariationEditorTest {
protected:
    void SetUp() override
    {
        VariationEditorTest::SetUp();
        Build(QStringLiteral("RAMP TEST"));
    }
    // Types into an emptied box, as the operator does.
    void Type(QLineEdit* box, const char* keys)
    {
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(keys));
    }
    QString ValueHint(const QString& minimum, const QString& maximum) const
    {
        return LoadResString(330) + " " + minimum + " " + LoadResString(329) + maximum;
    }
};

TEST_F(NumericFields, KeysAcceptedByTheVariationsDecimals)
{
    struct Case {
        const char* id;
        const char* keys;
        const char* shown;
        int beeps;
    };
    const Case cases[] = {
        {"LEVEL", "1.5", "15", 1},   // whole numbers only
        {"WIDTH", "1.5", "1.5", 0},  // one point allowed
        {"WIDTH", "1..5", "1.5", 1}, // not a second one
        {"WIDTH", "-1", "1", 1},     // never a sign
        {"LEVEL", "-2a", "2", 2},
    };
    for (const Case& c : cases) {
        beeps_ = 0;
        Type(Initial(c.id), c.keys);
        EXPECT_EQ(Initial(c.id)->text(), c.shown) << c.id << " " << c.keys;
        EXPECT_EQ(beeps_, c.beeps) << c.id << " " << c.keys;
    }
    // What was typed is in the test at once, the current value with it.
    EXPECT_EQ(Values("WIDTH")->InitialValueText(), "1");
    EXPECT_EQ(Values("LEVEL")->InitialValueText(), "2");
    EXPECT_EQ(Values("LEVEL")->CurrValue(), "2");
    EXPECT_TRUE(TestChanged);
}

TEST_F(NumericFields, RangeHints)
{
    txtInitialValue_GotFocus(Page("LEVEL"));
    EXPECT_EQ(Hint(), ValueHint("0", " 300"));
    txtFinalValue_GotFocus(Page("LEVEL"));
    EXPECT_EQ(Hint(), ValueHint("0", " 300"));
    // Decimals allowed: the minimum keeps its point.
    txtInitialValue_GotFocus(Page("WIDTH"));
    EXPECT_EQ(Hint(), ValueHint("0.", " 2.5"));
    txtInitialValue_LostFocus(Page("WIDTH"));
    EXPECT_EQ(Hint(), "");

    // Step hints by ramp mode: Linear 0..100 with a minimum step of 5.
    txtStepValue_GotFocus(Page("LEVEL"));
    EXPECT_EQ(Hint(), LoadResString(330) + " 5 " + LoadResString(329) + " 100");
    Values("LEVEL")->SetMode(2);
    txtStepValue_GotFocus(Page("LEVEL"));
    EXPECT_EQ(Hint(), LoadResString(330) + " 1 " + LoadResString(329) + " 20");
    // A minimum step of 0 leaves the number of steps open.
    Values("LEVEL")->SetMinStepValue("0");
    txtStepValue_GotFocus(Page("LEVEL"));
    EXPECT_EQ(Hint(), LoadResString(330) + " 1 " + LoadResString(329) + " 2147483647");

    cmbVoltAngle_GotFocus(Page("LEVEL"));
    EXPECT_EQ(Hint(), "For no ramping of LEVEL select Static. For ramping select Linear or Number.");
    cmbVoltAngle_LostFocus(Page("LEVEL"));
    EXPECT_EQ(Hint(), "");
}

TEST_F(NumericFields, MaximumIsEnforcedAsAWholeNumber)
{
    // WIDTH may reach 2.5, which the checks hold as 2.
    QLineEdit* box = Initial("WIDTH");
    Type(box, "3");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(beeps_, 1);
    box->setText("2.4");
    txtInitialValue_LostFocus(Page("WIDTH"));
    EXPECT_EQ(box->text(), "2");
    EXPECT_EQ(Values("WIDTH")->InitialValueText(), "2");

    // A maximum above the 16-bit range is held whole.
    beeps_ = 0;
    Type(Initial("COUNT"), "40000");
    EXPECT_EQ(Initial("COUNT")->text(), "40000");
    EXPECT_EQ(beeps_, 0);
    Type(Initial("COUNT"), "40001");
    EXPECT_EQ(Initial("COUNT")->text(), "4000");
    EXPECT_EQ(beeps_, 1);
    Initial("COUNT")->setText("50000");
    txtInitialValue_LostFocus(Page("COUNT"));
    EXPECT_EQ(Initial("COUNT")->text(), "40000");
}

TEST_F(NumericFields, CorrectionOnLeavingABox)
{
    struct Case {
        const char* id;
        bool final;
        const char* typed;
        const char* corrected;
    };
    const Case cases[] = {
        {"LEVEL", false, "", "0"},     // empty: the minimum
        {"COUNT", false, "", "10"},
        {"COUNT", false, "5", "10"},   // below the minimum
        {"COUNT", false, "010", "010"}, // at the minimum: left as typed
        {"COUNT", true, "7", "10"},
        {"LEVEL", true, "301", "300"},  // above the maximum
    };
    for (const Case& c : cases) {
        QLineEdit* box = c.final ? Final(c.id) : Initial(c.id);
        box->setText(c.typed);
        if (c.final)
            txtFinalValue_LostFocus(Page(c.id));
        else
            txtInitialValue_LostFocus(Page(c.id));
        EXPECT_EQ(box->text(), c.corrected) << c.id << " '" << c.typed << "'";
    }
    EXPECT_EQ(Values("COUNT")->FinalValue(), "10");
    EXPECT_EQ(Values("LEVEL")->FinalValue(), "300");
}

TEST_F(NumericFields, RampModes)
{
    const int page = Page("LEVEL");
    QComboBox* list = RampMode("LEVEL");
    ASSERT_EQ(list->currentIndex(), 0); // as the builder leaves it
    Values("LEVEL")->SetMode(0);

    // Linear takes the step box's number as the step.
    Step("LEVEL")->setText("20");
    list->setCurrentIndex(1);
    EXPECT_EQ(Values("LEVEL")->Mode(), 1);
    EXPECT_EQ(Values("LEVEL")->StepValue(), "20");
    EXPECT_FALSE(Final("LEVEL")->isHidden());
    EXPECT_FALSE(Step("LEVEL")->isHidden());
    EXPECT_EQ(On<QLabel>("lblStep", page)->text(), "V");
    EXPECT_TRUE(TestChanged);

    // Static hides the ramp's fields and keeps its values.
    list->setCurrentIndex(0);
    EXPECT_EQ(Values("LEVEL")->Mode(), 0);
    for (const char* name : {"txtFinalValue", "txtStepValue", "lblFinal", "lblFinalUnit", "lblStep"})
        EXPECT_TRUE(On<QWidget>(name, page)->isHidden()) << name;
    EXPECT_FALSE(Initial("LEVEL")->isHidden());
    EXPECT_EQ(Values("LEVEL")->FinalValue(), "100");
    list->setCurrentIndex(1);
    EXPECT_EQ(Final("LEVEL")->text(), "100");
    EXPECT_EQ(Step("LEVEL")->text(), "20");

    // Number: "10" in the step box makes a ramp of 10 steps.
    Step("LEVEL")->setText("10");
    list->addItem(LoadResString(62));
    list->setCurrentIndex(2);
    EXPECT_EQ(Values("LEVEL")->Mode(), 2);
    EXPECT_EQ(Values("LEVEL")->TotalNumSteps(), "10");
    EXPECT_EQ(Values("LEVEL")->StepValue(), "10");
    EXPECT_EQ(On<QLabel>("lblStep", page)->text(), "Steps");
    // Typed steps go to the test as a number of steps.
    Step("LEVEL")->setText("4");
    EXPECT_EQ(Values("LEVEL")->TotalNumSteps(), " 4");
    EXPECT_EQ(Values("LEVEL")->StepValue(), "25");
}

TEST_F(NumericFields, RampModeListIgnoresTypingAndBuilds)
{
    QComboBox* list = RampMode("LEVEL");
    QTest::keyClicks(list, "Linear");
    EXPECT_EQ(list->currentIndex(), 0);

    TestEditorBuilding = true;
    list->setCurrentIndex(1);
    TestEditorBuilding = false;
    EXPECT_EQ(Values("LEVEL")->Mode(), 1); // as defined: nothing written
    EXPECT_FALSE(TestChanged);
    Values("LEVEL")->SetMode(0);
    EditorReady = false;
    list->setCurrentIndex(0);
    list->setCurrentIndex(1);
    EXPECT_EQ(Values("LEVEL")->Mode(), 0);
    EXPECT_FALSE(TestChanged);
}

TEST_F(NumericFields, ChangesReachTheTest)
{
    Final("LEVEL")->setText("0100");
    EXPECT_EQ(Values("LEVEL")->FinalValue(), "100");
    EXPECT_TRUE(TestChanged);
    EXPECT_TRUE(PreviewRedrawEnabled);

    // Linear: the step as typed.
    Step("LEVEL")->setText("10.0");
    EXPECT_EQ(Values("LEVEL")->StepValue(), "10.0");

    // While the pages are filled the initial box writes nothing, but the
    // test counts as changed.
    TestChanged = false;
    EditorReady = false;
    Initial("LEVEL")->setText("50");
    EXPECT_EQ(Values("LEVEL")->InitialValueText(), "0");
    EXPECT_TRUE(TestChanged);
}

TEST_F(NumericFields, NothingIsWrittenWhileTheEditorIsBuilt)
{
    TestEditorBuilding = true;
    Initial("LEVEL")->setText("50");
    Final("LEVEL")->setText("60");
    Step("LEVEL")->setText("10");
    TestEditorBuilding = false;
    EXPECT_EQ(Values("LEVEL")->InitialValueText(), "0");
    EXPECT_EQ(Values("LEVEL")->FinalValue(), "100");
    EXPECT_EQ(Values("LEVEL")->StepValue(), "5");
    EXPECT_FALSE(TestChanged);
}

TEST_F(NumericFields, EventTimeLimitFollowsTheMainsFrequency)
{
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    MainsFrequency = 60;
    txtFinalValue_GotFocus(Page("TEVENT"));
    EXPECT_EQ(Hint(), ValueHint("5", " 301"));
    Type(Final("TEVENT"), "301");
    EXPECT_EQ(Final("TEVENT")->text(), "301");
    EXPECT_EQ(beeps_, 0);

    MainsFrequency = 50;
    txtFinalValue_GotFocus(Page("TEVENT"));
    EXPECT_EQ(Hint(), ValueHint("5", " 250"));
    Type(Final("TEVENT"), "251");
    EXPECT_EQ(Final("TEVENT")->text(), "25");
    EXPECT_EQ(beeps_, 1);
    MainsFrequency = 0; // no measured frequency: 50 Hz
    Type(Final("TEVENT"), "300");
    EXPECT_EQ(Final("TEVENT")->text(), "30");

    // At its minimum the event time is written again in its shortest form.
    Initial("TEVENT")->setText("05");
    txtInitialValue_LostFocus(Page("TEVENT"));
    EXPECT_EQ(Initial("TEVENT")->text(), "5");
}

} // namespace
