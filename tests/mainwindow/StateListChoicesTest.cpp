/*
 * Drives the editor window's state lists, variation lists and mode options and checks what they do
 * to the test being edited. The base fixture builds a ramp test and puts known entries in the
 * phase page's lists; the cases then click buttons or emit double-clicks and compare the widgets
 * with what CurrentTest holds. TestChanged, TestEditorBuilding, EditorReady and MainsFrequency are
 * globals shared with the editor, so their order around a click matters. A derived fixture builds
 * voltage dips instead, for the event time options.
 */
#include "NumericFieldsFixture.h"

#include "vantor/model/CTestInfo.h"
#include "vantor/model/PulseEdFunctions.h"

#include <QPushButton>

namespace {

// Listed reads a widget and Held reads the model. The cases check both because they can differ:
// after the phases are cleared the list is empty, yet the test still holds one state.
class StateListChoices : public variationtest::VariationEditorTest {
protected:
    void SetUp() override
    {
        VariationEditorTest::SetUp();
        Build(QStringLiteral("RAMP TEST"));
        phases_ = Page("PHASE SELECTION");
        // Only the widgets change here. The test built above keeps its own phase, L1, until a
        // button writes the list back to it.
        Available(phases_)->clear();
        Available(phases_)->addItems({"L1", "L2", "L3"});
        Selected(phases_)->clear();
        // The window keeps the option an earlier test chose; LEVEL starts
        // from its ramp here.
        TestEditorBuilding = true;
        // While the building flag is set, the option's handler leaves the test alone, so this
        // moves the button without swapping LEVEL's definition.
        On<QRadioButton>("optMode", 3)->setChecked(true);
        TestEditorBuilding = false;
    }
    QListWidget* Available(int page) const { return On<QListWidget>("lstStates", page); }
    QListWidget* Selected(int page) const { return On<QListWidget>("lstSelectedStates", page); }
    QListWidget* Named(const char* name) const { return Pulse1->findChild<QListWidget*>(name); }
    // Without a page the button is looked up by its plain name; with one it is that page's element
    // of a control array.
    QPushButton* Button(const char* name, int page = -1) const
    {
        return page < 0 ? Pulse1->findChild<QPushButton*>(name) : On<QPushButton>(name, page);
    }
    static QStringList Listed(const QListWidget* list)
    {
        QStringList texts;
        for (int k = 0; k < list->count(); ++k)
            texts << list->item(k)->text();
        return texts;
    }
    // Replaces the selection. Rows count from 0 and must exist, because item() returns null past
    // the end.
    static void Choose(QListWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    }
    // The names in the model's order. Item() counts from 1 here, unlike the rows of a list widget.
    QStringList Held(const char* id) const
    {
        QStringList names;
        const auto states = CurrentTest->Item(QString::fromLatin1(id));
        for (int k = 1; k <= states->Count(); ++k)
            names << states->Item(k)->Name();
        return names;
    }

    int phases_ = 0;
};

TEST_F(StateListChoices, AddingStates)
{
    // Nothing selected: nothing changes.
    Button("cmdAddState", phases_)->click();
    EXPECT_EQ(Selected(phases_)->count(), 0);
    EXPECT_EQ(Held("PHASE SELECTION"), QStringList({"L1"}));
    EXPECT_FALSE(TestChanged);

    // Row 1 is L2. The test's states are replaced by the selected list, so the L1 it was built
    // with goes.
    Choose(Available(phases_), {1});
    Button("cmdAddState", phases_)->click();
    EXPECT_EQ(Listed(Selected(phases_)), QStringList({"L2"}));
    EXPECT_EQ(Held("PHASE SELECTION"), QStringList({"L2"}));
    EXPECT_TRUE(TestChanged);
    EXPECT_TRUE(Button("cmdClearAllStates", phases_)->isEnabled());
    EXPECT_TRUE(Button("cmdRemoveState", phases_)->isEnabled());

    // A state already chosen stays once; new ones follow in list order. A
    // double-click adds as the button does; the selection stays.
    Choose(Available(phases_), {0, 1, 2});
    // The signal carries only L1's item, yet the whole selection is added: L2 is already there, so
    // L1 and L3 follow it.
    emit Available(phases_)->itemDoubleClicked(Available(phases_)->item(0));
    EXPECT_EQ(Listed(Selected(phases_)), QStringList({"L2", "L1", "L3"}));
    EXPECT_EQ(Held("PHASE SELECTION"), QStringList({"L2", "L1", "L3"}));
    EXPECT_EQ(Available(phases_)->selectedItems().size(), 3);

    // The page's Remove takes the selected states out.
    Choose(Selected(phases_), {0, 2});
    Button("cmdRemoveState", phases_)->click();
    EXPECT_EQ(Held("PHASE SELECTION"), QStringList({"L1"}));
    EXPECT_EQ(Listed(Selected(phases_)), QStringList({"L1"}));
}

TEST_F(StateListChoices, ClearingStates)
{
    Choose(Available(phases_), {0, 2});
    Button("cmdAddState", phases_)->click();
    // Adding has set the flag; it is reset so that the check below sees the clearing alone.
    TestChanged = false;
    Button("cmdClearAllStates", phases_)->click();
    // A cleared parameter is not left without states: it gets one default state, while the list on
    // the page stays empty.
    EXPECT_EQ(Held("PHASE SELECTION"), QStringList({"Phase A"}));
    EXPECT_EQ(CurrentTest->Item("PHASE SELECTION")->Item(1)->Units(), "");
    EXPECT_EQ(Selected(phases_)->count(), 0);
    EXPECT_FALSE(Button("cmdClearAllStates", phases_)->isEnabled());
    EXPECT_FALSE(Button("cmdRemoveState", phases_)->isEnabled());
    EXPECT_TRUE(TestChanged);

    // Page 1 as a state page clears to "0" in "%".
    On<QRadioButton>("optMode", 4)->setChecked(true);
    ASSERT_EQ(CurrentTest->Item("LEVEL")->VariationType(), "STATE");
    Button("cmdClearAllStates", 1)->click();
    EXPECT_EQ(Held("LEVEL"), QStringList({"0"}));
    EXPECT_EQ(CurrentTest->Item("LEVEL")->Item(1)->Units(), "%");
}

TEST_F(StateListChoices, VoltageVariations)
{
    QListWidget* options = Named("lstVariationOptions");
    QListWidget* selected = Named("lstSelectedVariations");
    options->clear();
    selected->clear();
    options->addItems({"10", "20", "30", "40", "50"});
    Choose(options, {0, 1, 2, 3, 4});
    Button("cmdVariationsAdd")->click();
    EXPECT_EQ(Held("Variation"), QStringList({"10", "20", "30", "40", "50"}));

    TestChanged = false;
    // Rows 1 and 3 are 20 and 40, which leaves 10, 30 and 50.
    Choose(selected, {1, 3});
    Button("cmdVariationsRemove")->click();
    EXPECT_EQ(Listed(selected), QStringList({"10", "30", "50"}));
    EXPECT_EQ(Held("Variation"), QStringList({"10", "30", "50"}));
    EXPECT_TRUE(TestChanged);
    EXPECT_TRUE(Button("cmdVariationsClearAll")->isEnabled());

    // Nothing selected: Remove changes nothing.
    TestChanged = false;
    selected->clearSelection();
    // Removal goes by the selection, not by the item double-clicked, so 10 stays.
    emit selected->itemDoubleClicked(selected->item(0));
    EXPECT_EQ(selected->count(), 3);
    EXPECT_FALSE(TestChanged);

    Button("cmdVariationsClearAll")->click();
    EXPECT_EQ(Held("Variation"), QStringList({"0"}));
    EXPECT_EQ(CurrentTest->Item("Variation")->Item(1)->Units(), "%");
    // The list shows the test's states again, and the buttons follow it.
    EXPECT_EQ(Listed(selected), QStringList({"0"}));
    EXPECT_TRUE(Button("cmdVariationsClearAll")->isEnabled());
    EXPECT_TRUE(Button("cmdVariationsRemove")->isEnabled());
    EXPECT_TRUE(TestChanged);
    // The window outlives the test: its lists are left as they came.
    options->clear();
    selected->clear();
}

TEST_F(StateListChoices, ModeOptionSwitchesBetweenDefinitions)
{
    auto* numeric = On<QRadioButton>("optMode", 3);
    auto* states = On<QRadioButton>("optMode", 4);
    ASSERT_TRUE(numeric->isChecked());
    // A value unlike the definition's own, so that the "0" found after switching back proves the
    // definition was read again.
    Values("LEVEL")->SetInitialValue("40");

    states->setChecked(true);
    EXPECT_EQ(CurrentTest->Item("LEVEL")->VariationType(), "STATE");
    EXPECT_EQ(Held("LEVEL"), QStringList({"0070"}));
    EXPECT_EQ(Values("LEVEL")->OptionMode(), 4);
    EXPECT_EQ(Page("LEVEL"), 1);
    EXPECT_FALSE(On<QWidget>("picStateHolder", 1)->isHidden());
    EXPECT_TRUE(On<QWidget>("picVariationNumeric", 1)->isHidden());
    // The option button moves into the holder now shown; left in the hidden one, it could not be
    // used to switch back.
    EXPECT_EQ(states->parentWidget(), On<QWidget>("picStateHolder", 1));
    EXPECT_EQ(Listed(Available(1)), QStringList({"0070"}));
    EXPECT_TRUE(states->isChecked());
    EXPECT_FALSE(TestEditorBuilding);
    // Switching the definition does not by itself mark the test as changed.
    EXPECT_FALSE(TestChanged);

    // Back to the ramp: its definition read again.
    numeric->setChecked(true);
    EXPECT_EQ(CurrentTest->Item("LEVEL")->VariationType(), "NUMERIC");
    EXPECT_EQ(Values("LEVEL")->InitialValueText(), "0");
    EXPECT_EQ(Values("LEVEL")->OptionMode(), 3);
    EXPECT_FALSE(On<QWidget>("picVariationNumeric", 1)->isHidden());
    EXPECT_TRUE(On<QWidget>("picStateHolder", 1)->isHidden());
    EXPECT_EQ(Initial("LEVEL")->text(), "0");
    EXPECT_TRUE(numeric->isChecked());
    EXPECT_FALSE(TestChanged);
}

TEST_F(StateListChoices, ModeOptionIgnoredWhileBuildingOrFilling)
{
    TestEditorBuilding = true;
    // Called directly, so the result depends on the two flags and not on whether a button changed
    // state.
    optMode_Click(4);
    TestEditorBuilding = false;
    EditorReady = false;
    optMode_Click(4);
    EditorReady = true;
    EXPECT_EQ(CurrentTest->Item("LEVEL")->VariationType(), "NUMERIC");
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
}

// The base set-up runs first, then the dips replace the ramp test, so phases_ still refers to the
// ramp test's page.
class EventTimeOptions : public StateListChoices {
protected:
    void SetUp() override
    {
        StateListChoices::SetUp();
        Build(QStringLiteral("AC VOLTAGE DIPS"));
    }
};

TEST_F(EventTimeOptions, MissingDefinitionLeavesTheParameter)
{
    const int page = Page("TEVENT");
    // Options are numbered by page, 3 * page for the first definition and one more for the second:
    // page 1 has 3 and 4.
    auto* periods = On<QRadioButton>("optMode", 3 * page);
    auto* time = On<QRadioButton>("optMode", 3 * page + 1);
    const auto before = CurrentTest->Item("TEVENT");
    // The answer must be queued before the click, as the box comes up inside setChecked.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    time->setChecked(true);
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    EXPECT_TRUE(ui::TestResponder::Instance().Shown()[0].prompt.contains("TEVENT_TIME"));
    // Compares the object itself: the parameter was kept, not rebuilt with equal values.
    EXPECT_EQ(CurrentTest->Item("TEVENT"), before);
    EXPECT_EQ(*FindVariationIndex("TEVENT"), 2);
    EXPECT_TRUE(periods->isChecked());
    EXPECT_EQ(Values("TEVENT")->OptionMode(), 3 * page);
    EXPECT_FALSE(TestEditorBuilding);
}

TEST_F(EventTimeOptions, PeriodDefinitionAtSixtyHertz)
{
    const int page = Page("TEVENT");
    Values("TEVENT")->SetMode(1);
    MainsFrequency = 60;
    // A direct call reads the definition again even if the option is already checked, when
    // setChecked would signal nothing.
    optMode_Click(3 * page);
    // Not 250 scaled by 60/50, which would give 300; neither limit can be derived from the other.
    EXPECT_EQ(Values("TEVENT")->MaxValue(), "301");
    EXPECT_EQ(Values("TEVENT")->Mode(), 1); // the ramp mode carried over
    MainsFrequency = 50;
    optMode_Click(3 * page);
    EXPECT_EQ(Values("TEVENT")->MaxValue(), "250");
}

} // namespace
