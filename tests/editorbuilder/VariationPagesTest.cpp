/*
 * Checks the pages the editor builds for a test: one tab for each variation, the general
 * parameters on the first tab, and the values shown on them. Build selects a type and makes its
 * test, after which the controls are found by name and index. General takes tab 0, so variation n
 * of the test is on tab n, and most page controls have that same n as index. Elements stay on the
 * form from one build to the next, so several tests build twice to see them reused, refilled or
 * hidden.
 */
#include "vantor/editor/TabAssignChild.h"
#include "EditorBuilderFixture.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/editor/GeneralParametersPage.h"
#include "vantor/editor/VariationPageValues.h"
#include "vantor/editor/VariationPages.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include "tests/support/LookPath.h"

namespace {

using editortest::EditorTest;
using editortest::WriteSettingsFile;

class Pages : public editortest::BuiltEditorTest {
protected:
    QWidget* At(const char* name, int index) const { return ControlElement(Pulse1, QString::fromLatin1(name), index); }
    QString Tag(const char* name, int index) const { return At(name, index)->property("Tag").toString(); }
};

TEST_F(Pages, DipsPagesFromTheTestsVariations)
{
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    EXPECT_EQ(Captions(), QStringList({"&General", "VOLTAGE", "TEVENT", "TINTERVAL", "PHASE SELECTION"}));
    EXPECT_EQ(Tab()->currentIndex(), 0);
    // The first three variations are numeric and use picVariationNumeric; the fourth is a state
    // list with a holder of its own, checked after the loop.
    for (int page = 1; page <= 3; ++page) {
        QWidget* holder = At("picVariationNumeric", page);
        ASSERT_TRUE(holder) << page;
        EXPECT_EQ(holder->parentWidget(), TabPageWidget(Tab(), page));
        EXPECT_TRUE(Tab()->widget(page)->isAncestorOf(holder));
        // Lengths are written in fifteenths of a pixel and divided down: the holder stands at 22,
        // 40 and measures 313 by 80 pixels.
        EXPECT_EQ(holder->pos(), QPoint(330 / 15, 600 / 15));
        EXPECT_EQ(holder->size(), QSize(4695 / 15, 1200 / 15));
        EXPECT_FALSE(holder->isHidden());
    }
    QWidget* states = At("picStateHolder", 4);
    ASSERT_TRUE(states);
    EXPECT_EQ(states->parentWidget(), TabPageWidget(Tab(), 4));
    EXPECT_EQ(states->pos(), QPoint(200 / 15, 600 / 15));
    EXPECT_TRUE(At("cmdRemoveState", 4)->isHidden());
    EXPECT_FALSE(At("cmdAddState", 4)->isHidden());
    EXPECT_EQ(At("lstStates", 4)->parentWidget(), states);

    // The label is never seen; its Tag holds the id of the variation that the page belongs to.
    EXPECT_EQ(Tag("lblIdentifier", 1), "VOLTAGE");
    EXPECT_EQ(Tag("lblIdentifier", 4), "PHASE SELECTION");
    EXPECT_EQ(At("lblIdentifier", 2)->parentWidget(), At("picVariationNumeric", 2));
    EXPECT_TRUE(At("lblIdentifier", 2)->isHidden());

    // One mode: the pair is hidden with blank Tags. Two: captions and Tags.
    EXPECT_TRUE(At("optMode", 3)->isHidden());
    // The blank Tag is one space, not an empty text.
    EXPECT_EQ(Tag("optMode", 3), " ");
    EXPECT_EQ(Tag("optMode", 4), " ");
    // Option buttons are numbered on through the pages and not by page index: the pair of page 2
    // is 6 and 7.
    auto* periods = qobject_cast<QRadioButton*>(At("optMode", 6));
    auto* time = qobject_cast<QRadioButton*>(At("optMode", 7));
    ASSERT_TRUE(periods && time);
    EXPECT_EQ(periods->parentWidget(), At("picVariationNumeric", 2));
    EXPECT_EQ(periods->text(), "Periods");
    EXPECT_EQ(time->text(), "Time");
    EXPECT_EQ(Tag("optMode", 6), "PERIOD");
    EXPECT_EQ(Tag("optMode", 7), "TIME");
    EXPECT_TRUE(periods->isChecked());
    EXPECT_EQ(periods->geometry(), QRect(3150 / 15, 195 / 15, 1410 / 15, 240 / 15));
    // The second button follows the first with a gap of 100 / 15, which is 6 in whole pixels: 13 +
    // 16 + 6 puts it at 35.
    EXPECT_EQ(time->y(), periods->y() + periods->height() + 100 / 15);
    // The variation stores the number of the button that is checked, here 6 for Periods.
    EXPECT_EQ(CurrentTest->Item(2)->Item(1)->OptionMode(), 6);

    // A Static ramp shows the initial row and the ramp-mode list only.
    auto* rampMode = qobject_cast<QComboBox*>(At("cmbVoltAngle", 1));
    ASSERT_TRUE(rampMode);
    EXPECT_EQ(rampMode->count(), 2);
    EXPECT_EQ(rampMode->itemText(0), "Static");
    EXPECT_EQ(rampMode->itemText(1), "Linear");
    EXPECT_EQ(rampMode->currentIndex(), 0);
    EXPECT_FALSE(At("txtInitialValue", 1)->isHidden());
    EXPECT_TRUE(At("txtFinalValue", 1)->isHidden());
    EXPECT_TRUE(At("lblStep", 1)->isHidden());

    // The build changed no value of the test.
    EXPECT_FALSE(TestChanged);
    // The final value stays in the model although the Static ramp hides its row.
    EXPECT_EQ(CurrentTest->Item(1)->Item(1)->CurrValue(), "0");
    EXPECT_EQ(CurrentTest->Item(1)->Item(1)->FinalValue(), "100");

    // The pictures are saved for a person to look at; nothing compares them. The size comes to 936
    // by 541 pixels.
    Pulse1->resize(14040 / 15, 8115 / 15);
    Pulse1->picPulse->show();
    Pulse1->pnlMainInfo->hide();
    Tab()->setCurrentIndex(2);
    Pulse1->grab().save(testsupport::LookPath(QStringLiteral("editor-dips-page2.png")));
    Tab()->setCurrentIndex(4);
    Pulse1->grab().save(testsupport::LookPath(QStringLiteral("editor-dips-page4.png")));
}

// A page rebuilt for the operator's option keeps that option chosen.
TEST_F(Pages, RebuiltPageKeepsTheOperatorsOption)
{
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    auto* time = qobject_cast<QRadioButton*>(At("optMode", 7));
    ASSERT_TRUE(time);
    // The choice alone, without the editor's switch to that definition.
    TestEditorBuilding = true;
    time->setChecked(true);
    TestEditorBuilding = false;
    // The counter holds the last option number in use. Coming in as 5, it gives this page the
    // buttons 6 and 7 and leaves 7 behind, so a wrong start would address another page's pair.
    int counter = 5;
    BuildNumericVariationPage(2, 2, counter);
    EXPECT_EQ(counter, 7);
    EXPECT_TRUE(time->isChecked());
    // The stored choice is the only thing that can keep Time checked here, since a fresh build
    // starts with Periods.
    EXPECT_FALSE(qobject_cast<QRadioButton*>(At("optMode", 6))->isChecked());
}

TEST_F(Pages, FourVariationsThenTwoReuseTheElements)
{
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    // Kept as plain pointers so that the second build can be compared by identity.
    QWidget* second = At("picVariationNumeric", 2);
    QWidget* rampMode = At("cmbVoltAngle", 2);
    Build(QStringLiteral("AC VOLTAGE VARIATIONS"));
    EXPECT_EQ(Captions(), QStringList({"&General", "VOLTAGE", "T1"}));
    EXPECT_EQ(At("picVariationNumeric", 2), second);
    EXPECT_EQ(At("cmbVoltAngle", 2), rampMode);
    // Still two entries: the list is cleared before it is filled again, or the second build would
    // have left four.
    EXPECT_EQ(qobject_cast<QComboBox*>(rampMode)->count(), 2);
    EXPECT_FALSE(second->isHidden());
    // Pages the new type has no variation for keep their elements, but hidden.
    EXPECT_TRUE(At("picVariationNumeric", 3)->isHidden());
    EXPECT_TRUE(At("picStateHolder", 4)->isHidden());
    EXPECT_EQ(Tag("lblIdentifier", 2), "T1");
    // A Linear ramp shows its final and step rows.
    EXPECT_FALSE(At("txtFinalValue", 1)->isHidden());
    EXPECT_FALSE(At("txtStepValue", 1)->isHidden());
    EXPECT_FALSE(TestChanged);
}

TEST_F(Pages, PowerMagneticsPagesAndCoils)
{
    Build(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    EXPECT_EQ(Captions(), QStringList({"&General", "FIELD", "FREQUENCY", "Coils"}));
    Pulse1->resize(14040 / 15, 8115 / 15);
    Pulse1->picPulse->show();
    Pulse1->pnlMainInfo->hide();
    // Coils comes after the variation pages, so with two variations it is tab 3.
    Tab()->setCurrentIndex(3);
    Pulse1->grab().save(testsupport::LookPath(QStringLiteral("editor-pm-coils.png")));
}

} // namespace

namespace {

class GeneralPage : public editortest::BuiltEditorTest {
protected:
    template <typename Control>
    Control* At(const char* name, int index) const
    {
        return Element<Control>(Pulse1, QString::fromLatin1(name), index);
    }
};

// A list, a text and an editable combo: each kind numbers its own controls.
TEST_F(GeneralPage, RowsByInputKind)
{
    Build(QStringLiteral("AC VOLTAGE VARIATIONS"));
    QWidget* holder = Pulse1->findChild<QWidget*>(QStringLiteral("picGeneralHolder"));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->parentWidget(), TabPageWidget(Tab(), 0));
    EXPECT_EQ(holder->pos(), QPoint(300 / 15, 600 / 15));
    EXPECT_EQ(LoadedGeneralRows, 3);

    // All three have index 1 although they stand in rows 1, 2 and 3, as each kind of control
    // counts for itself.
    auto* list = At<QComboBox>("cmbListGeneral", 1);
    auto* text = At<QLineEdit>("txtGeneral", 1);
    auto* edit = At<QComboBox>("cmbEditGeneral", 1);
    ASSERT_TRUE(list && text && edit);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "50");
    EXPECT_EQ(list->property("Tag").toString(), "FREQUENCY");
    // Rows start at 7 pixels and lie 24 apart, and the controls are raised by 3 against them: 4
    // for the first row, 28 for the second.
    EXPECT_EQ(list->y(), 105 / 15 - 50 / 15);
    EXPECT_EQ(text->text(), "230");
    EXPECT_TRUE(text->isReadOnly()); // TEXT_DISP
    EXPECT_EQ(text->property("Tag").toString(), "UNOM");
    EXPECT_EQ(text->y(), 105 / 15 + 360 / 15 - 50 / 15);
    EXPECT_EQ(edit->currentText(), "SINE");
    EXPECT_EQ(edit->count(), 2);
    EXPECT_EQ(edit->property("Tag").toString(), "WAVEFORM");
    // Labels are numbered by row, unlike the controls: UNOM is in row 2 but its text box has index
    // 1.
    EXPECT_EQ(At<QLabel>("lblGeneral", 2)->text(), "UNOM");
    EXPECT_EQ(At<QLabel>("lblGeneralUnit", 2)->text(), "V");
    // The unit stands 3 pixels to the right of its text box.
    EXPECT_EQ(At<QLabel>("lblGeneralUnit", 2)->x(), text->x() + text->width() + 50 / 15);
    EXPECT_FALSE(At<QLabel>("lblGeneral", 3)->isHidden());
    EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("UNOM"))->Value(), "230");

    Pulse1->resize(14040 / 15, 8115 / 15);
    Pulse1->picPulse->show();
    Pulse1->pnlMainInfo->hide();
    Tab()->setCurrentIndex(0);
    Pulse1->grab().save(testsupport::LookPath(QStringLiteral("editor-general.png")));

    // A type with one general parameter hides the surplus rows.
    Build(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    EXPECT_EQ(LoadedGeneralRows, 1);
    EXPECT_EQ(At<QLineEdit>("txtGeneral", 1)->text(), "5");
    // This box was read-only for UNOM in the build before. Reusing it must lift that again, or the
    // operator could not type here.
    EXPECT_FALSE(At<QLineEdit>("txtGeneral", 1)->isReadOnly());
    EXPECT_TRUE(At<QComboBox>("cmbListGeneral", 1)->isHidden());
    EXPECT_TRUE(At<QLabel>("lblGeneral", 3)->isHidden());
}

} // namespace

namespace {

class PageValues : public editortest::BuiltEditorTest {
protected:
    template <typename Control>
    Control* At(const char* name, int index) const
    {
        return Element<Control>(Pulse1, QString::fromLatin1(name), index);
    }
    // Needs the page to have a state list already; the pointer is not checked.
    QStringList States(int page) const
    {
        QStringList states;
        auto* list = At<QListWidget>("lstStates", page);
        for (int k = 0; k < list->count(); ++k)
            states << list->item(k)->text();
        return states;
    }
};

TEST_F(PageValues, TheBuildShowsEveryPagesValues)
{
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    EXPECT_EQ(At<QLineEdit>("txtInitialValue", 2)->text(), "1");
    EXPECT_EQ(At<QLineEdit>("txtFinalValue", 2)->text(), "10");
    EXPECT_EQ(At<QLabel>("lblInitialUnit", 2)->text(), "periods");
    // The label named for the step shows the unit of the step value.
    EXPECT_EQ(At<QLabel>("lblStep", 3)->text(), "s");
    EXPECT_EQ(States(4), QStringList({"L1", "L2", "L3", "ALL"}));
    // The selected list shows the test's own states (the New command's
    // redisplay), not the ones the definition offers.
    EXPECT_EQ(At<QListWidget>("lstSelectedStates", 4)->count(), CurrentTest->Item(4)->Count());
    EXPECT_FALSE(TestChanged);
}

TEST_F(PageValues, NumericFormsAndStateDefinitions)
{
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    // The values are changed in the model alone. ShowVariationPageValues has to be called for the
    // page to follow, as in the loop below.
    const auto values = CurrentTest->Item(2)->Item(1);
    values->SetUnits(QStringLiteral(" ms "));
    values->SetStepValue(QStringLiteral("2 "));
    const struct {
        const char* stored;
        const char* shown;
    } finals[] = {{"010.50", "10.5"}, {"0.5", ".5"}, {"-2", "-2"}, {"12 periods", "12"}, {"", "0"}, {"x", "0"}};
    // Final values are shown as plain numbers: outer zeros go, even the one before the point, text
    // after the number is dropped, and a text with no number in it gives 0.
    for (const auto& c : finals) {
        values->SetFinalValue(QString::fromLatin1(c.stored));
        ShowVariationPageValues(2, 2, QString());
        EXPECT_EQ(At<QLineEdit>("txtFinalValue", 2)->text(), QString::fromLatin1(c.shown)) << c.stored;
    }
    // The step value is shown just as it is stored, trailing blank included, while the units lose
    // the blanks around them.
    EXPECT_EQ(At<QLineEdit>("txtStepValue", 2)->text(), "2 ");
    EXPECT_EQ(At<QLabel>("lblFinalUnit", 2)->text(), "ms");
    EXPECT_EQ(At<QLabel>("lblStep", 2)->text(), "ms");

    // The file is written after the build, so the new keys can only show up if the definition is
    // read from it at each call. The lines go directly under the section's header to belong to
    // that type.
    WriteSettingsFile(QStringLiteral("CONFTAVO.INI"),
                      editortest::TestDefinitions().replace(
                          "[AC VOLTAGE DIPS]\n",
                          "[AC VOLTAGE DIPS]\nTWO=P,STATE,A,B\nTRAIL=P,STATE,A,B,\nBARE=P,STATE\n"));
    const struct {
        const char* key;
        QStringList states;
    } lists[] = {{"TWO", {"A", "B"}}, {"TRAIL", {"A", "B", ""}}, {"BARE", {}}, {"MISSING", {}},
                 {"", {"L1", "L2", "L3", "ALL"}}};
    // A trailing comma counts as one more, empty state. A definition without states and a key that
    // is not in the file both leave the list empty, which also shows that the states of the call
    // before were removed.
    for (const auto& c : lists) {
        ShowVariationPageValues(4, 4, QString::fromLatin1(c.key));
        EXPECT_EQ(States(4), c.states) << c.key;
    }
}

} // namespace
