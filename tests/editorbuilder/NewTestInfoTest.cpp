/*
 * Checks what NewTestInfo leaves behind after building a test: variations and their keys, general
 * parameters, default times, the coil, and the pages and controls of the main window. Most tests
 * go through Build, which selects a type in the list, marks the test as changed and then calls
 * NewTestInfo with the entry's number. The results are read from the globals CurrentTest and
 * TestTiming and from the widgets under Pulse1, which are looked up by object name.
 */
#include "EditorBuilderFixture.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/editor/TabAssignChild.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"

#include <QLabel>
#include <QTabWidget>

namespace {

using editortest::EditorTest;
using editortest::WriteSettingsFile;

class NewTest : public editortest::BuiltEditorTest {
protected:
    QComboBox* List(const char* name) const { return Pulse1->findChild<QComboBox*>(QString::fromLatin1(name)); }
    QWidget* Control(const char* name) const { return Pulse1->findChild<QWidget*>(QString::fromLatin1(name)); }
    QStringList Identifiers() const
    {
        QStringList ids;
        for (int i = 1; i <= CurrentTest->Count(); ++i)
            ids << CurrentTest->Item(i)->VariationID() + "=" + CurrentTest->Item(i)->INIIdentifier();
        return ids;
    }
};

TEST_F(NewTest, WithoutResetTheTestIsEmptyAndNothingIsBuilt)
{
    // Cleared first so that the check below proves the call sets it. With 0 the flag stays set,
    // whereas a build from a list entry ends with it cleared. The duration 1 and mode 3 are what a
    // new timing holds.
    TestEditorBuilding = false;
    NewTestInfo(0);
    EXPECT_TRUE(TestEditorBuilding);
    EXPECT_EQ(CurrentTest->Count(), 0);
    EXPECT_EQ(CurrentTest->CountGeneralParameters(), 0);
    EXPECT_EQ(TestTiming->TestDuration(), 1);
    EXPECT_EQ(TestTiming->TestDurationMode(), 3);
    EXPECT_FALSE(CurrentTest->SpecialObject);
}

// The list leaves out AUX TYPE (numbered 5), which comes first in the system:
// the first entry still builds the dips type it shows.
TEST_F(NewTest, DipsTypeFromTheDefinitions)
{
    ASSERT_EQ(Pulse1->cmbPulseList->itemText(0), "AC VOLTAGE DIPS");
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    EXPECT_FALSE(TestEditorBuilding);
    EXPECT_TRUE(PreviewRedrawEnabled);
    // Build set this flag just before the call, so false here shows that making the new test
    // clears it.
    EXPECT_FALSE(TestChanged);
    EXPECT_EQ(CurrentTest->PulseType(), "AC VOLTAGE DIPS");
    EXPECT_EQ(CurrentTest->TestName(), "Untitled");
    EXPECT_EQ(Pulse1->windowTitle(), "Vantor  < Untitled > ");
    EXPECT_EQ(Identifiers(), QStringList({"VOLTAGE=VOLTAGE", "TEVENT=TEVENT_PERIOD", "TINTERVAL=TINTERVAL_TIME",
                                          "PHASE SELECTION=PHASE SELECTION_STATE"}));
    EXPECT_EQ(CurrentTest->CountGeneralParameters(), 0);
    EXPECT_FALSE(CurrentTest->SpecialObject);

    // Default times: the default mode's value, the default order as mode.
    EXPECT_EQ(TestTiming->TestDuration(), 5);
    EXPECT_EQ(TestTiming->TestDurationMode(), 3);
    EXPECT_EQ(TestTiming->StepDuration(), 1);
    EXPECT_EQ(TestTiming->StepDelay(), 2);
    EXPECT_EQ(TestTiming->InitialWarmup(), 0);
    EXPECT_EQ(TestTiming->InitialWarmupMode(), 0);

    // The General page plus one page for each of the four variations. A type with a coil has one
    // page more: two variations give 1 + 2 + 1 = 4 pages, with Coils last.
    ASSERT_EQ(Tab()->count(), 5);
    EXPECT_EQ(Tab()->tabText(0), "&General");
    EXPECT_EQ(Tab()->currentIndex(), 0);
    EXPECT_TRUE(Control("picCoilHolder")->isHidden());

    QComboBox* duration = List("cmbTestDurationMode");
    ASSERT_EQ(duration->count(), 5);
    EXPECT_EQ(duration->itemText(4), "Continuous");
    EXPECT_EQ(duration->itemData(4).toInt(), 4);
    EXPECT_EQ(duration->currentIndex(), 3);
    EXPECT_EQ(List("DelayMode")->count(), 2);
    EXPECT_TRUE(Control("cmbInitialWarmup")->isHidden());
    EXPECT_TRUE(Control("txtInitialWarmup")->isHidden());
}

TEST_F(NewTest, PowerMagneticsTypeGetsItsCoilAndCoilsPage)
{
    Build(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    EXPECT_EQ(Identifiers(), QStringList({"FIELD=FIELD", "FREQUENCY=FREQUENCY"}));
    ASSERT_TRUE(CurrentTest->SpecialObject);
    EXPECT_EQ(CurrentTest->SpecialObject->CoilName(), "Square coil 1 m x 1 m");
    QComboBox* names = List("cmbName");
    EXPECT_EQ(names->count(), 3);
    EXPECT_EQ(names->currentIndex(), 0);
    EXPECT_EQ(Captions().value(0), "&General");
    ASSERT_EQ(Tab()->count(), 4);
    EXPECT_EQ(Tab()->tabText(3), "Coils");
    QWidget* holder = Control("picCoilHolder");
    EXPECT_EQ(holder->parentWidget(), TabPageWidget(Tab(), 3));
    // isHidden tells whether the widget itself was hidden, so it is false here even though another
    // page may be in front; isVisible would depend on the page and the window too.
    EXPECT_FALSE(holder->isHidden());
    // Integer division drops the fractions, so the position is 6, 33.
    EXPECT_EQ(holder->pos(), QPoint(100 / 15, 500 / 15));

    ASSERT_EQ(CurrentTest->CountGeneralParameters(), 1);
    EXPECT_EQ(CurrentTest->GenParamItem(1)->Name(), "TOLERANCE");
    EXPECT_EQ(TestTiming->StepDuration(), 5);
    EXPECT_EQ(TestTiming->StepDurationMode(), 1);
    EXPECT_EQ(TestTiming->InitialWarmup(), 20);
    EXPECT_EQ(List("cmbStepDurationMode")->currentIndex(), 1);
    EXPECT_FALSE(Control("cmbInitialWarmup")->isHidden());
    EXPECT_EQ(Pulse1->findChild<QLabel*>(QStringLiteral("lblInitialWarmup"))->text(), "Initial Warmup Time");
    EXPECT_FALSE(TestChanged);
}

TEST_F(NewTest, SecondTypeHoldsOnlyItsOwnData)
{
    Build(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    // Built straight over the first type with no reset in between. The coil, the Coils page and
    // the warmup of 20 from that type must all be gone, and the holder, a single widget used again
    // by later builds, must be hidden.
    Build(QStringLiteral("AC VOLTAGE VARIATIONS"));
    EXPECT_EQ(Identifiers(), QStringList({"VOLTAGE=VOLTAGE", "T1=T1_TIME"}));
    EXPECT_EQ(CurrentTest->CountGeneralParameters(), 3);
    EXPECT_FALSE(CurrentTest->SpecialObject);
    EXPECT_EQ(Tab()->count(), 3);
    EXPECT_TRUE(Control("picCoilHolder")->isHidden());
    EXPECT_EQ(TestTiming->TestDuration(), 7);
    EXPECT_EQ(TestTiming->InitialWarmup(), 0);
    EXPECT_TRUE(Control("cmbInitialWarmup")->isHidden());
    EXPECT_EQ(LoadedVariationPages, 2);
}

// A time-mode set without a usable default keeps what a new timing holds.
TEST_F(NewTest, EmptyTestDurationDefinitionKeepsTheDefaults)
{
    // Takes out the whole line, its line end included. The type list from SetUp stays as it was,
    // and the build reads the changed file without another load.
    WriteSettingsFile(QStringLiteral("CONFTAVO.INI"),
                      editortest::TestDefinitions().remove(QRegularExpression("DIPS1_TIME_TESTDURATION=[^\n]*\n")));
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    // With its definition present this type gets a duration of 5, so 1 is the telling value; the
    // mode is 3 either way. The step delay and the four variations show that the rest of the build
    // still ran.
    EXPECT_EQ(TestTiming->TestDuration(), 1);
    EXPECT_EQ(TestTiming->TestDurationMode(), 3);
    EXPECT_EQ(TestTiming->StepDelay(), 2);
    EXPECT_EQ(CurrentTest->Count(), 4);
    EXPECT_FALSE(TestEditorBuilding);
}

} // namespace
