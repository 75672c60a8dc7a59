/*
 * Puts the editor's four time rows through typing, focus changes, spin arrows and mode changes,
 * and compares the text in the box with the value stored in TestTiming. A table ties each row's
 * controls to the CTime getters that read it back, so one loop can cover every row. Open has to
 * run first in a round: it builds the row's test type and points box, spin and list at its
 * controls. The last tests go the other way, from stored times or a new type's defaults to the
 * controls.
 */
#include "EditorValidationFixture.h"
#include "vantor/model/CTime.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

namespace {

using editorvalidation::EditorFixture;

// The rows as the fixture's AC VOLTAGE DIPS and POWER MAGNETICS
// CONTINUOUS types define them: test duration s (1..3600), min, h, Count,
// Continuous; step duration s (1..3600), min (1..600); delay s (0..3600),
// min (5..600); warm-up s (0..600), min (2..60).
struct Row {
    const char* type;
    const char* box;
    const char* spin;
    const char* list;
    // Member pointers let the shared loops read the right CTime value for whichever row is open.
    qint32 (CTime::*value)() const;
    qint16 (CTime::*mode)() const;
    const char* maximum;   // of the first mode
    const char* hint;      // of the first mode
    const char* secondMinimum; // of the second mode
};

// The order matters, as the tests pick rows by index: 0 test duration, 1 step duration, 2 delay, 3
// warm-up. The hints are compared exactly, double spaces included.
const Row kRows[] = {
    {"AC VOLTAGE DIPS", "txtDuration", "spnTestDuration", "cmbTestDurationMode", &CTime::TestDuration,
     &CTime::TestDurationMode, "3600", "Enter a value between 1 and  3600", "1"},
    {"AC VOLTAGE DIPS", "txtStepDuration", "spnStepDuration", "cmbStepDurationMode", &CTime::StepDuration,
     &CTime::StepDurationMode, "3600", "Enter a value between 1 and  3600", "1"},
    {"AC VOLTAGE DIPS", "txtStepDelay", "spnDelay", "DelayMode", &CTime::StepDelay, &CTime::StepDelayMode, "3600",
     "Enter a value between  0 and  3600", "5"},
    {"POWER MAGNETICS CONTINUOUS", "txtInitialWarmup", "spnInitialWarmup", "cmbInitialWarmup",
     &CTime::InitialWarmup, &CTime::InitialWarmupMode, "600", "Enter a value between 0 and  600", "2"},
};

class TimeRows : public EditorFixture {
protected:
    // Builds the row's test type with the row's first mode chosen.
    void Open(const Row& row)
    {
        Build(row.type);
        box = Find<QLineEdit>(row.box);
        spin = Find<QSpinBox>(row.spin);
        list = Find<QComboBox>(row.list);
        list->setCurrentIndex(0);
        // Cleared last, so that a flag found set later comes from the test's own input and not
        // from building the type or choosing the mode.
        TestChanged = false;
    }
    // Smart pointers have no ->* operator, hence get(). TestTiming is read anew on each call, so a
    // timing replaced by Build is followed.
    qint32 Stored(const Row& row) const { return (TestTiming.get()->*row.value)(); }
    qint16 StoredMode(const Row& row) const { return (TestTiming.get()->*row.mode)(); }

    QLineEdit* box = nullptr;
    QSpinBox* spin = nullptr;
    QComboBox* list = nullptr;
};

TEST_F(TimeRows, KeysOtherThanDigitsAreRefused)
{
    for (const Row& row : kRows) {
        Open(row);
        box->setText("12");
        beeps = 0;
        // The point, minus, letter and space each beep and leave the text alone; only the 5 goes
        // in, making 125, which is within the first mode's range of every row.
        Type(box, ".-a 5");
        EXPECT_EQ(box->text(), "125") << row.box;
        EXPECT_EQ(beeps, 4) << row.box;
        EXPECT_EQ(Stored(row), 125) << row.box;
        EXPECT_TRUE(TestChanged) << row.box;
    }
}

TEST_F(TimeRows, AKeystrokeAboveTheMaximumIsUndone)
{
    for (const Row& row : kRows) {
        Open(row);
        const QString maximum = QString::fromLatin1(row.maximum);
        // Starts one digit short: 360 plus 0 gives 3600 without a beep, then a further 1 would
        // make 36001 and is taken back with one beep.
        box->setText(maximum.left(maximum.size() - 1));
        beeps = 0;
        Type(box, maximum.right(1));
        EXPECT_EQ(box->text(), maximum) << row.box;
        EXPECT_EQ(beeps, 0);
        Type(box, "1");
        EXPECT_EQ(box->text(), maximum) << row.box;
        EXPECT_EQ(beeps, 1) << row.box;
        EXPECT_EQ(Stored(row), maximum.toInt()) << row.box;
    }
}

TEST_F(TimeRows, LeavingCorrectsTheValue)
{
    // Columns are the index into kRows, the mode index, the text set and the text expected after
    // leaving. An empty box gets the minimum of the chosen mode: for the delay 0 in seconds but 5
    // in minutes.
    const struct {
        int row;
        int mode;
        const char* text;
        const char* left;
    } cases[] = {
        {0, 0, "", "1"},      {0, 0, "9999", "3600"}, {0, 0, "0", "1"},   {0, 1, "700", "600"},
        {1, 0, "", "1"},      {1, 1, "0", "1"},       {1, 0, "42", "42"},
        {2, 0, "", "0"},      {2, 1, "", "5"},        {2, 1, "2", "5"},   {2, 0, "4000", "3600"},
        {3, 0, "", "0"},      {3, 1, "", "2"},        {3, 1, "99", "60"}, {3, 0, "601", "600"},
    };
    for (const auto& c : cases) {
        const Row& row = kRows[c.row];
        Open(row);
        // The mode comes before the text, because a mode change clamps the value itself and would
        // hide what leaving the box does.
        list->setCurrentIndex(c.mode);
        box->setText(c.text);
        Focus(box);
        EXPECT_EQ(Hint().isEmpty(), false) << row.box;
        Leave(box);
        EXPECT_EQ(box->text(), c.left) << row.box << " " << c.text;
        EXPECT_EQ(Stored(row), QString::fromLatin1(c.left).toInt()) << row.box << " " << c.text;
        EXPECT_EQ(Hint(), "");
    }
}

TEST_F(TimeRows, RangeHints)
{
    for (const Row& row : kRows) {
        Open(row);
        Focus(box);
        EXPECT_EQ(Hint(), row.hint) << row.box;
    }
    // The warm-up list shows the warm-up range too; the delay list clears it.
    Focus(list);
    // list still points at the warm-up list, found by the loop's last Open.
    EXPECT_EQ(Hint(), kRows[3].hint);
    Open(kRows[2]);
    // Brings up a hint first, so that the empty one below proves leaving the list cleared it.
    Focus(box);
    Leave(list);
    EXPECT_EQ(Hint(), "");
}

TEST_F(TimeRows, SpinArrows)
{
    // Each arrow checks only the limit it moves towards: from 5000, up gives 3600 but down gives
    // 4999. Empty text counts as 0, and 7.6 stepped up gives 9, so the fraction is rounded and not
    // cut off.
    const struct {
        int row;
        int mode;
        const char* text;
        int direction;
        const char* after;
    } cases[] = {
        {0, 0, "3600", +1, "3600"}, {0, 0, "1", -1, "1"},     {0, 0, "0", -1, "1"},   {0, 0, "5000", +1, "3600"},
        {0, 0, "5000", -1, "4999"}, {0, 0, "", +1, "1"},      {0, 0, "10", +1, "11"}, {0, 0, "10", -1, "9"},
        {1, 1, "600", +1, "600"},   {1, 0, "7.6", +1, "9"},
        {2, 1, "", +1, "1"}, // the up arrow does not look at the minimum
        {2, 1, "3", -1, "5"},       {2, 0, "0", -1, "0"},
        {3, 0, "600", +1, "600"},   {3, 1, "2", -1, "2"},     {3, 1, "30", +1, "31"},
    };
    for (const auto& c : cases) {
        const Row& row = kRows[c.row];
        Open(row);
        list->setCurrentIndex(c.mode);
        box->setText(c.text);
        if (c.direction > 0)
            spin->stepUp();
        else
            spin->stepDown();
        EXPECT_EQ(box->text(), c.after) << row.box << " " << c.text << " " << c.direction;
        EXPECT_EQ(Stored(row), QString::fromLatin1(c.after).toInt()) << row.box << " " << c.text;
        // The spin box only supplies the direction; the number lives in the line edit, and the
        // spin box is back at 0 after each step.
        EXPECT_EQ(spin->value(), 0);
    }
}

TEST_F(TimeRows, AModeChangeClampsWithoutConverting)
{
    for (const Row& row : kRows) {
        Open(row);
        box->setText("30");
        // 30 seconds become 30 minutes: the number stays because it lies in both ranges.
        list->setCurrentIndex(1);
        EXPECT_EQ(box->text(), "30") << row.box;
        EXPECT_EQ(StoredMode(row), 1) << row.box;
        EXPECT_TRUE(TestChanged);
        list->setCurrentIndex(0);
        box->setText(row.maximum);
        list->setCurrentIndex(1);
        // The second mode's maximum differs between rows (3600 drops to 600 for a step duration,
        // 600 to 60 for warm-up), so the box is compared with the stored value and only a drop is
        // required.
        EXPECT_EQ(box->text(), QString::number(Stored(row))) << row.box;
        EXPECT_LT(Stored(row), QString::fromLatin1(row.maximum).toInt()) << row.box;
        // Back up to the first mode's minimum from below the second's.
        box->setText("0");
        // For the delay, 0 is valid in seconds and stays, then becomes 5 on the return to minutes.
        list->setCurrentIndex(0);
        list->setCurrentIndex(1);
        EXPECT_EQ(box->text(), row.secondMinimum) << row.box;
    }
    // An empty step duration keeps its emptiness when the mode changes.
    Open(kRows[1]);
    box->clear();
    list->setCurrentIndex(1);
    EXPECT_EQ(box->text(), "");
    // Empty is stored as 0, although the range of this mode starts at 1.
    EXPECT_EQ(TestTiming->StepDuration(), 0);
}

TEST_F(TimeRows, ContinuousTestDuration)
{
    Open(kRows[0]);
    box->setText("30");
    QWidget* surges = Find<QWidget>("pnlNumSurges");
    // The panel is held as a plain QWidget, so its text is read through the Qt property.
    const auto shown = [surges] { return surges->property("text").toString(); };
    list->setCurrentIndex(4);
    EXPECT_EQ(TestTiming->TestDurationMode(), 4);
    EXPECT_EQ(shown(), "---");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(Pulse1->TestTime->text(), "----:--:--");
    // The continuous mode's range is 0 to 0.
    EXPECT_EQ(box->text(), "0");
    spin->stepUp();
    spin->stepUp();
    EXPECT_EQ(box->text(), "0");
    EXPECT_EQ(TestTiming->TestDuration(), 0);

    // Another row still refreshes the panels.
    surges->setProperty("text", "x");
    // The "x" set above disappears only if this change to the delay rewrites the panel, which
    // shows dashes again since the mode is still continuous.
    Find<QLineEdit>("txtStepDelay")->setText("4");
    EXPECT_EQ(shown(), "---");

    list->setCurrentIndex(3); // Count
    // The 0 left by the continuous mode is raised to the minimum of Count.
    EXPECT_EQ(box->text(), "1");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_NE(shown(), "---");
    EXPECT_NE(Pulse1->TestTime->text(), "----:--:--");
}

TEST_F(TimeRows, ModesChosenWhileTheEditorIsNotReady)
{
    for (const Row& row : kRows) {
        Open(row);
        box->setText("9999");
        EditorReady = false;
        list->setCurrentIndex(1);
        // Must be set again before the next Open, whose choice of the first mode would otherwise
        // go unstored in the rows other than test duration.
        EditorReady = true;
        EXPECT_EQ(list->currentIndex(), 1) << row.box;
        if (row.mode == &CTime::TestDurationMode) {
            EXPECT_EQ(StoredMode(row), 1); // always stored
        } else {
            // The list moves on, but the stored mode stays at the one Open chose and 9999 is not
            // clamped.
            EXPECT_EQ(StoredMode(row), 0) << row.box;
            EXPECT_EQ(box->text(), "9999") << row.box;
        }
    }
}

TEST_F(TimeRows, TheWarmupListTakesOnlyDigits)
{
    Open(kRows[3]);
    box->setText("5");
    beeps = 0;
    // A combo box normally jumps to the entry starting with a typed letter, so "m" could select
    // minutes; here the key is refused with a beep.
    Type(list, "m");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(beeps, 1);
}

TEST_F(TimeRows, DisplayTimeValues)
{
    Open(kRows[0]);
    // The times are written straight into TestTiming, past the controls, so the rows change only
    // when DisplayTimeValuesinGUI runs.
    TestTiming->SetTestDuration(20);
    TestTiming->SetTestDurationMode(1);
    TestTiming->SetStepDuration(700);
    TestTiming->SetStepDurationMode(1);
    TestTiming->SetStepDelay(3);
    TestTiming->SetStepDelayMode(7); // no entry of the list
    TestChanged = false;
    DisplayTimeValuesinGUI();
    EXPECT_EQ(box->text(), "20");
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(Find<QLineEdit>("txtStepDelay")->text(), "3");
    // A stored mode without an entry shows as the first one, so the delay of 3 counts as seconds
    // and is not raised to the 5 of minutes.
    EXPECT_EQ(Find<QComboBox>("DelayMode")->currentIndex(), 0);
    // The step duration's new mode brought its value into range.
    EXPECT_EQ(Find<QComboBox>("cmbStepDurationMode")->currentIndex(), 1);
    EXPECT_EQ(Find<QLineEdit>("txtStepDuration")->text(), "600");
    EXPECT_EQ(TestTiming->StepDuration(), 600);
    // The flag was cleared just before the call, so displaying times can itself mark the test as
    // changed.
    EXPECT_TRUE(TestChanged);
}

TEST_F(TimeRows, TypingIsLimitedToFiveCharacters)
{
    Open(kRows[2]);
    list->setCurrentIndex(0);
    box->clear();
    // 000001 is only 1 and well inside the delay's range, so it is the length limit, not the
    // maximum, that keeps the sixth character out.
    Type(box, "000001");
    EXPECT_EQ(box->text(), "00000");
}

} // namespace

namespace {

class TimeRowsOfANewType : public EditorFixture {};

TEST_F(TimeRowsOfANewType, StartFromTheTypesDefaults)
{
    Build("AC VOLTAGE DIPS");
    // 3000 differs from the new type's defaults of 5 and 7, so a value carried over from the old
    // rows would show.
    Find<QLineEdit>("txtDuration")->setText("3000");
    Find<QLineEdit>("txtStepDelay")->setText("3000");
    // The new type's lists are filled while its test is made: its default
    // times stand, whatever the rows showed before.
    Build("AC VOLTAGE VARIATIONS");
    // Mode 3 is the Count entry, so the duration of 5 below is a number of repeats and not a time.
    EXPECT_EQ(TestTiming->TestDurationMode(), 3);
    EXPECT_EQ(TestTiming->TestDuration(), 5);
    EXPECT_EQ(TestTiming->StepDelay(), 7);
    EXPECT_EQ(Find<QLineEdit>("txtDuration")->text(), "5");
    EXPECT_EQ(Find<QComboBox>("cmbTestDurationMode")->currentText(), "Count");
    EXPECT_EQ(Find<QLineEdit>("txtStepDelay")->text(), "7");
}

} // namespace
