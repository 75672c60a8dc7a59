/*
 * Tests how DisplayVariationValues() puts the variations of CurrentTest on the editor's pages. A
 * page belongs to a variation through the identifier in its label's Tag, not through the
 * variation's position in the test. The tests therefore change the model or a Tag, call the
 * display again, and check which fields changed and which were left alone. They start from RAMP
 * TEST, with LEVEL on page 1, WIDTH on 2, COUNT on 3 and PHASE SELECTION on 4.
 */
#include "NumericFieldsFixture.h"

#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/PulseEdFunctions.h"

#include <QTest>

namespace {

class VariationPagesDisplay : public variationtest::VariationEditorTest {
protected:
    void SetUp() override
    {
        VariationEditorTest::SetUp();
        Build(QStringLiteral("RAMP TEST"));
    }
    QStringList Listed(const QListWidget* list) const
    {
        QStringList texts;
        for (int k = 0; k < list->count(); ++k)
            texts << list->item(k)->text();
        return texts;
    }
    // The state list `id` made again with these states.
    void SetStates(const QString& id, const QStringList& names)
    {
        std::vector<std::shared_ptr<CMultiVariations>> states;
        for (const QString& name : names) {
            auto state = std::make_shared<CMultiVariations>();
            state->Add(name, 0, "0", "1", "0", "1", "1", "1", "0", "", false);
            states.push_back(state);
        }
        // The position is noted before the removal, so that the new list can be moved back to it
        // and the other variations keep their indexes.
        const int at = *FindVariationIndex(id);
        CurrentTest->Remove(id);
        CurrentTest->AddMultiVariationObject(id, "STATE", states, int(states.size()), 1);
        // Each swap moves the entry one place down. This ends only because the new entry lands at
        // or after its old position.
        while (*FindVariationIndex(id) != at)
            CurrentTest->SwapIndexes(*FindVariationIndex(id), *FindVariationIndex(id) - 1);
    }
};

TEST_F(VariationPagesDisplay, PagesAreFoundByIdentifier)
{
    EXPECT_EQ(IdentifiertoIndex("LEVEL"), 1);
    // The lookup ignores case. A result of 0 means that no variation page was found.
    EXPECT_EQ(IdentifiertoIndex("count"), 3);
    EXPECT_EQ(IdentifiertoIndex("Phase Selection"), 4);
    EXPECT_EQ(IdentifiertoIndex("COUPLER"), 0); // page 0 is not a variation page
    EXPECT_EQ(IdentifiertoIndex("NOSUCH"), 0);
}

TEST_F(VariationPagesDisplay, RedisplayOfALoadedTestShowsThePages)
{
    // Another window's tests may have replaced the steps; connecting the
    // controls again sets this one and adds no second handler.
    EditorRedisplaySteps() = RedisplaySteps();
    BuildEditorVariationControls(Pulse1);
    ASSERT_TRUE(EditorRedisplaySteps().DisplayVariationValues != nullptr);
    Values("COUNT")->SetInitialValue("300");
    EditorRedisplaySteps().DisplayVariationValues();
    EXPECT_EQ(Initial("COUNT")->text(), "300");
    TestChanged = false;
    // Showing the value leaves the cursor at its end, so the key turns 300 into 3001.
    QTest::keyClicks(Initial("COUNT"), "1");
    EXPECT_EQ(Values("COUNT")->InitialValueText(), "3001");
    EXPECT_EQ(beeps_, 0);
}

TEST_F(VariationPagesDisplay, ReorderedVariationsStayOnTheirPages)
{
    // LEVEL and COUNT trade places in the test, yet each must still appear on its own page, 1 and
    // 3.
    CurrentTest->SwapIndexes(1, 3);
    Values("LEVEL")->SetFinalValue("80");
    // The field drops the leading zero and shows 120, while the stored text must remain 0120; the
    // last check of this test depends on that difference.
    Values("COUNT")->SetInitialValue("0120");
    Values("WIDTH")->SetMode(0);
    Values("WIDTH")->SetInitialValue("1.5");
    DisplayVariationValues();
    EXPECT_EQ(Initial("COUNT")->text(), "120");
    EXPECT_EQ(Final("LEVEL")->text(), "80");
    EXPECT_EQ(Page("LEVEL"), 1);
    EXPECT_EQ(Page("COUNT"), 3);
    EXPECT_EQ(Initial("WIDTH")->text(), "1.5");
    EXPECT_EQ(On<QLabel>("lblInitialUnit", Page("WIDTH"))->text(), "ms");
    // The ramp mode is selected last and arranges the page.
    EXPECT_EQ(RampMode("LEVEL")->currentIndex(), 1);
    EXPECT_FALSE(Final("LEVEL")->isHidden());
    // In mode 0 the value does not ramp, so the final value's field is hidden; LEVEL, in mode 1,
    // keeps its own.
    EXPECT_TRUE(Final("WIDTH")->isHidden());
    EXPECT_TRUE(EditorReady);
    // Showing the stored values leaves them as they were.
    EXPECT_EQ(Values("COUNT")->InitialValueText(), "0120");
}

TEST_F(VariationPagesDisplay, NumberModeShowsTheNumberOfSteps)
{
    QLabel* unit = On<QLabel>("lblStep", Page("LEVEL"));
    // The mode is also the index in this list, so mode 2 needs a third entry to select.
    RampMode("LEVEL")->addItem("Number");
    Values("LEVEL")->SetMode(2);
    Values("LEVEL")->SetMinStepValue("0"); // no upper limit on the steps
    Values("LEVEL")->SetStepValue("123456");
    // Set beforehand to show that the display does not put the variation's own unit over it in
    // number mode.
    unit->setText("Steps");
    DisplayVariationValues();
    EXPECT_EQ(Step("LEVEL")->text(), "123456");
    EXPECT_EQ(unit->text(), "Steps");
    EXPECT_EQ(RampMode("LEVEL")->currentIndex(), 2);
    // No length limit left on what the operator types.
    Step("LEVEL")->end(false);
    QTest::keyClicks(Step("LEVEL"), "7");
    EXPECT_EQ(Step("LEVEL")->text(), "1234567");
}

TEST_F(VariationPagesDisplay, OptionModeSelectsTheOptionWithoutRebuilding)
{
    const int page = Page("LEVEL");
    // Each page owns three consecutive buttons, and the option mode holds the button's index
    // across all pages: page 1 starts at 3, so its second option is 4.
    auto* first = On<QRadioButton>("optMode", 3 * page);
    auto* second = On<QRadioButton>("optMode", 3 * page + 1);
    ASSERT_TRUE(first->isChecked());
    Values("LEVEL")->SetOptionMode(qint16(3 * page + 1));
    DisplayVariationValues();
    EXPECT_TRUE(second->isChecked());
    // Still the numeric variation, on the numeric page.
    EXPECT_EQ(CurrentTest->Item("LEVEL")->VariationType(), "NUMERIC");
    EXPECT_FALSE(On<QWidget>("picVariationNumeric", page)->isHidden());
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());

    // OptionMode 0 selects no option.
    Values("LEVEL")->SetOptionMode(0);
    DisplayVariationValues();
    // The second option keeps its mark from before, since 0 changes no button.
    EXPECT_TRUE(second->isChecked());
}

TEST_F(VariationPagesDisplay, StateListsShowTheTestsStates)
{
    QListWidget* selected = On<QListWidget>("lstSelectedStates", Page("PHASE SELECTION"));
    SetStates("PHASE SELECTION", {"0070", "Phase A"});
    DisplayVariationValues();
    EXPECT_EQ(Listed(selected), QStringList({"70", "Phase A"}));
    // The list shows 70, but the item carries the state's full name 0070 in its user data, so the
    // original spelling is not lost.
    EXPECT_EQ(selected->item(0)->data(Qt::UserRole).toString(), "0070");

    // A list without states leaves the page as it was.
    SetStates("PHASE SELECTION", {});
    DisplayVariationValues();
    EXPECT_EQ(Listed(selected), QStringList({"70", "Phase A"}));
}

TEST_F(VariationPagesDisplay, PolarityPageIsLeftAlone)
{
    // The state page of PHASE SELECTION made to carry POLARITY.
    const int page = Page("PHASE SELECTION");
    QListWidget* selected = On<QListWidget>("lstSelectedStates", page);
    selected->clear();
    selected->addItem("kept");
    // Both the variation's identifier and the page's Tag are changed; with only one of them the
    // page would not match, and the list would stay untouched for the wrong reason.
    CurrentTest->Item("PHASE SELECTION")->SetVariationID("Polarity");
    On<QLabel>("lblIdentifier", page)->setProperty("Tag", "POLARITY");
    DisplayVariationValues();
    EXPECT_EQ(Listed(selected), QStringList({"kept"}));
}

TEST_F(VariationPagesDisplay, UnknownIdentifierShowsNowhere)
{
    // No page carries WIDTH after this, so its new value 2 has nowhere to go.
    On<QLabel>("lblIdentifier", Page("WIDTH"))->setProperty("Tag", "ELSEWHERE");
    Values("WIDTH")->SetInitialValue("2");
    // The page is addressed by its number, 2, because its Tag no longer names WIDTH.
    const QString before = On<QLineEdit>("txtInitialValue", 2)->text();
    DisplayVariationValues();
    EXPECT_EQ(On<QLineEdit>("txtInitialValue", 2)->text(), before);
    // The other pages are still shown.
    EXPECT_EQ(Final("LEVEL")->text(), "100");
    // The ready flag is set again even though one variation found no page.
    EXPECT_TRUE(EditorReady);
}

} // namespace
