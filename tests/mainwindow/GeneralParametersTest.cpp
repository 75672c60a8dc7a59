/*
 * Drives the editor's general parameter controls through Qt events and checks two things after
 * each step: what the control shows and what the current test's parameter holds. Data goes both
 * ways: DisplayGeneralValues copies parameters into controls, while edits in the controls are
 * stored back in the parameters. The fixtures share global state such as CurrentTest, Pulse1,
 * TestChanged, TestEditorBuilding and beeps, so the tests reset a flag or counter just before the
 * step it is meant to observe. Two smaller fixtures cover the mains frequency and the choice of a
 * coil.
 */
#include "EditorValidationFixture.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

using editorvalidation::EditorFixture;

// AC VOLTAGE DIPS: text boxes 1 FREQUENCY (40..70, decimals), 2 LEVEL
// (0..250, whole), 3 UNOM (display only); WAVEFORM in the editable combo
// (10..500) and COUPLING in the drop-down list.
class GeneralParameters : public EditorFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before Build, which gives the tests below their
        // controls in Pulse1 and their parameters in CurrentTest.
        EditorFixture::SetUp();
        Build("AC VOLTAGE DIPS");
    }
    QLineEdit* Box(int index) const { return Element<QLineEdit>(Pulse1, QStringLiteral("txtGeneral"), index); }
    QComboBox* Edit() const { return Element<QComboBox>(Pulse1, QStringLiteral("cmbEditGeneral"), 1); }
    QComboBox* List() const { return Element<QComboBox>(Pulse1, QStringLiteral("cmbListGeneral"), 1); }
    static QString Value(const char* name) { return CurrentTest->GenParamItem(QString::fromLatin1(name))->Value(); }
    // Writes to the parameter alone; a control shows the new value after DisplayGeneralValues.
    static void SetValue(const char* name, const QString& value)
    {
        CurrentTest->GenParamItem(QString::fromLatin1(name))->SetValue(value);
    }
};

TEST_F(GeneralParameters, ShownInTheirControls)
{
    ASSERT_TRUE(Box(1) && Box(2) && Box(3) && Edit() && List());
    EXPECT_EQ(Box(1)->property("Tag").toString(), "FREQUENCY");
    EXPECT_EQ(Box(1)->text(), "50");
    EXPECT_EQ(Box(2)->text(), "100");
    EXPECT_EQ(Box(3)->text(), "230");
    EXPECT_TRUE(Box(3)->isReadOnly());
    EXPECT_EQ(Edit()->currentText(), "120");
    EXPECT_EQ(List()->currentText(), "L2");

    SetValue("LEVEL", "75");
    SetValue("WAVEFORM", "333");
    SetValue("COUPLING", "N");
    // Cleared here so that the check below proves that displaying the values itself marks the test
    // as changed.
    TestChanged = false;
    DisplayGeneralValues();
    EXPECT_EQ(Box(2)->text(), "75");
    EXPECT_EQ(Edit()->currentText(), "333");
    EXPECT_EQ(List()->currentText(), "N");
    EXPECT_TRUE(TestChanged);

    // A list value that is no entry leaves the list as it was.
    SetValue("COUPLING", "PE");
    DisplayGeneralValues();
    EXPECT_EQ(List()->currentText(), "N");
    EXPECT_EQ(Value("COUPLING"), "PE");
}

TEST_F(GeneralParameters, DisplayOnlyValuesAreShownAndKeptWhole)
{
    // The display rounds to a whole number, with halves going to the even neighbour (12.5 gives
    // 12, 13.5 gives 14), and writes the result back to the parameter. The rows depend on their
    // order: "abc" is no number, so the box still shows the 230 of the row before it, while the
    // parameter keeps "abc".
    const struct {
        const char* stored;
        const char* shown;
        const char* kept;
    } cases[] = {{"12.5", "12", "12"}, {"13.5", "14", "14"}, {"230", "230", "230"}, {"abc", "230", "abc"}};
    for (const auto& c : cases) {
        SetValue("UNOM", c.stored);
        DisplayGeneralValues();
        EXPECT_EQ(Box(3)->text(), c.shown) << c.stored;
        EXPECT_EQ(Value("UNOM"), c.kept) << c.stored;
    }
}

TEST_F(GeneralParameters, TypedKeys)
{
    // Each refused key beeps once and the rest still go in: "-a7" beeps for the minus and the
    // letter and leaves 7.
    const struct {
        int box;
        const char* start;
        const char* keys;
        const char* text;
        int beeps;
    } cases[] = {
        {2, "", "12", "12", 0},
        {2, "", "1.5", "15", 1},   // whole numbers only
        {2, "", "-a7", "7", 2},
        {2, "25", "0", "250", 0},
        {2, "25", "1", "25", 1},    // 251 is above the maximum: the key is undone
        {1, "", "5.5", "5.5", 0},   // decimals allowed
        {1, "", "5..5", "5.5", 1},  // one point only
        {1, "7", "1", "7", 1},      // 71 is above 70
    };
    for (const auto& c : cases) {
        Box(c.box)->setText(c.start);
        // Reset after the start text is set, so that the count covers the typed keys alone.
        beeps = 0;
        Type(Box(c.box), c.keys);
        EXPECT_EQ(Box(c.box)->text(), c.text) << c.keys;
        EXPECT_EQ(beeps, c.beeps) << c.keys;
        // The parameter follows each accepted edit without the box being left.
        EXPECT_EQ(Value(c.box == 1 ? "FREQUENCY" : "LEVEL"), c.text) << c.keys;
    }
    // The editable combo takes the same filter.
    Edit()->setEditText("");
    beeps = 0;
    Type(Edit(), "4x5");
    EXPECT_EQ(Edit()->currentText(), "45");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Value("WAVEFORM"), "45");
}

TEST_F(GeneralParameters, LeavingBringsTheValueIntoRange)
{
    const struct {
        const char* name;
        const char* text;
        const char* left;
    } cases[] = {
        {"LEVEL", "300", "250"},
        {"LEVEL", "", ""}, // a minimum of 0: an empty box stays empty
        {"LEVEL", "120", "120"},
        {"FREQUENCY", "", "40"},
        {"FREQUENCY", "80", "70"},
        {"FREQUENCY", "45.5", "45.5"},
    };
    for (const auto& c : cases) {
        QLineEdit* box = Box(QLatin1String(c.name) == QLatin1String("LEVEL") ? 2 : 1);
        // setText sends no key events, so it can put in a value such as 300 that typing would have
        // undone; it is leaving the box that brings it down to 250.
        box->setText(c.text);
        TestChanged = false;
        Focus(box);
        Leave(box);
        EXPECT_EQ(box->text(), c.left) << c.name << " " << c.text;
        EXPECT_EQ(Value(c.name), c.left) << c.name << " " << c.text;
        EXPECT_EQ(Hint(), "");
    }
    Edit()->setEditText("600");
    Leave(Edit());
    EXPECT_EQ(Edit()->currentText(), "500");
    EXPECT_EQ(Value("WAVEFORM"), "500");
    // An empty combo takes its minimum, 10, as FREQUENCY takes 40 above.
    Edit()->setEditText("");
    Leave(Edit());
    EXPECT_EQ(Value("WAVEFORM"), "10");
}

TEST_F(GeneralParameters, RangeHints)
{
    Focus(Box(2));
    // The two spaces before the maximum are part of the text compared.
    EXPECT_EQ(Hint(), "Enter a value between 0 and  250");
    Focus(Box(1));
    EXPECT_EQ(Hint(), "Enter a value between 40 and  70");
    Focus(Edit());
    EXPECT_EQ(Hint(), "Enter a value between 10 and  500");
    Focus(Box(3)); // display only
    EXPECT_EQ(Hint(), "");
    // Puts a hint up again first; after the display-only box it is already empty, and the list
    // would have nothing to clear.
    Focus(Box(2));
    Focus(List());
    EXPECT_EQ(Hint(), "");
    Focus(Pulse1->cmbPulseList);
    EXPECT_EQ(Hint(), "Select a new Pulse");
    Leave(Pulse1->cmbPulseList);
    EXPECT_EQ(Hint(), "");
}

TEST_F(GeneralParameters, ChoicesInTheCombosAreStored)
{
    Edit()->setEditText("240");
    EXPECT_EQ(Value("WAVEFORM"), "240");
    EXPECT_TRUE(TestChanged);
    TestChanged = false;
    // The list starts on L2, so index 0 is a real change; Qt signals nothing when the current
    // index is set again.
    List()->setCurrentIndex(0);
    EXPECT_EQ(Value("COUPLING"), "L1");
    EXPECT_TRUE(TestChanged);
}

TEST_F(GeneralParameters, AClickStoresTheTextWithoutChangingTheTest)
{
    {
        // With its signals blocked the box shows 12 while LEVEL stays at 100, a difference that
        // the click then has to settle. The block ends with the scope, before the click.
        const QSignalBlocker quiet(Box(2));
        Box(2)->setText("12");
    }
    EXPECT_EQ(Value("LEVEL"), "100");
    QTest::mouseClick(Box(2), Qt::LeftButton);
    EXPECT_EQ(Value("LEVEL"), "12");
    EXPECT_FALSE(TestChanged);
    // A click can leave the cursor anywhere in the text; End puts it behind the 12, so that typing
    // 1 gives 121.
    QTest::keyClick(Box(2), Qt::Key_End);
    Type(Box(2), "1");
    EXPECT_EQ(Value("LEVEL"), "121");
    EXPECT_TRUE(TestChanged);
}

TEST_F(GeneralParameters, ChangesWaitWhileTheBuilderWorks)
{
    TestEditorBuilding = true;
    Box(2)->setText("17");
    TestEditorBuilding = false;
    // Lowering the flag does not replay the edit: the box has 17, but LEVEL is still 100.
    EXPECT_EQ(Value("LEVEL"), "100");
    EXPECT_FALSE(TestChanged);
}

TEST_F(GeneralParameters, ChoosingATestTypeShowsTheFirstPage)
{
    // Moves off the first page, so that index 0 below can only come from the choice of a type.
    Pulse1->Tab1->setCurrentIndex(2);
    TestChanged = false;
    // Picks a row other than the current one, since choosing the same row would raise no signal.
    Pulse1->cmbPulseList->setCurrentIndex(Pulse1->cmbPulseList->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(Pulse1->Tab1->currentIndex(), 0);
    EXPECT_EQ(PulseListClickDepth, 0);
}

TEST_F(GeneralParameters, ACancelledNewPutsTheFormerTypeBack)
{
    QComboBox* list = Pulse1->cmbPulseList;
    const int dips = list->findText("AC VOLTAGE DIPS");
    list->setCurrentIndex(dips);
    TestChanged = true;
    const auto test = CurrentTest;
    ui::TestResponder::Instance().Clear();
    // Queued beforehand because the question is asked inside setCurrentIndex, before that call
    // returns.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbCancel);
    const int ramp = list->findText("RAMP TEST");
    list->setCurrentIndex(ramp);
    // Putting the former row back changes the list a second time; a single box shows that this
    // change does not ask again.
    EXPECT_EQ(Shown().size(), 1); // asked once
    EXPECT_EQ(list->currentIndex(), dips);
    EXPECT_EQ(CurrentTest, test);
    EXPECT_TRUE(TestChanged);
    EXPECT_EQ(PulseListClickDepth, 0);

    // Chosen again without changes: a new test of that type.
    TestChanged = false;
    list->setCurrentIndex(ramp);
    // Comparing with the object kept from before the cancel tells a new test from the old one
    // refilled.
    EXPECT_NE(CurrentTest, test);
    EXPECT_EQ(list->currentIndex(), ramp);
}

class MainsFrequencyFollows : public EditorFixture {};

TEST_F(MainsFrequencyFollows, OnlyTheAcSourceTypes)
{
    const struct {
        const char* type;
        // Both types start from 50 and get 60 typed in: the first carries it over to
        // MainsFrequency, the second leaves that at 50 though its own FREQUENCY becomes 60.
        float after;
    } cases[] = {{"AC VOLTAGE VARIATIONS", 60}, {"AC VOLTAGE DIPS", 50}};
    for (const auto& c : cases) {
        Build(c.type);
        MainsFrequency = 50;
        QLineEdit* box = Element<QLineEdit>(Pulse1, QStringLiteral("txtGeneral"), 1);
        ASSERT_EQ(box->property("Tag").toString(), "FREQUENCY");
        box->clear();
        EXPECT_EQ(MainsFrequency, 50) << c.type; // an empty box leaves it
        Type(box, "60");
        EXPECT_EQ(MainsFrequency, c.after) << c.type;
        EXPECT_EQ(CurrentTest->GenParamItem("FREQUENCY")->Value(), "60");
    }
}

class CoilChoice : public EditorFixture {};

TEST_F(CoilChoice, SetsTheCoilAndRedrawsTheEditor)
{
    Build("POWER MAGNETICS CONTINUOUS");
    auto* coils = Find<QComboBox>("cmbName");
    ASSERT_GE(coils->count(), 2);
    ASSERT_TRUE(CurrentTest->SpecialObject);
    // CoilList counts from 1 and the combo from 0, so row 0 is Item(1) and row 1 is Item(2).
    EXPECT_EQ(CurrentTest->SpecialObject->CoilName(), CoilList->Item(1)->CoilName());

    // A redraw replaces the window title, so a marker that survives shows that none took place.
    Pulse1->setWindowTitle("marker");
    // Unlike the general text boxes, the coil choice still takes effect while this flag is up: the
    // coil and its fields change, but the redraw and the changed mark are left out.
    TestEditorBuilding = true;
    coils->setCurrentIndex(1);
    TestEditorBuilding = false;
    EXPECT_EQ(CurrentTest->SpecialObject->CoilName(), CoilList->Item(2)->CoilName());
    EXPECT_EQ(Find<QLineEdit>("txtDescription")->text(), CoilList->Item(2)->Description());
    EXPECT_EQ(Find<QLineEdit>("txtCoilFactor")->text(), CoilList->Item(2)->CoilFactor());
    EXPECT_EQ(Find<QLineEdit>("txtSwitchSetting")->text(), CoilList->Item(2)->SwitchSetting());
    EXPECT_EQ(Pulse1->windowTitle(), "marker"); // the editor was not redrawn
    EXPECT_FALSE(TestChanged);

    // With the flag down the same kind of choice also redraws the editor, which overwrites the
    // marker.
    coils->setCurrentIndex(0);
    EXPECT_EQ(CurrentTest->SpecialObject->CoilName(), CoilList->Item(1)->CoilName());
    EXPECT_NE(Pulse1->windowTitle(), "marker");
}

} // namespace
