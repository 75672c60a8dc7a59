/*
 * Drives the four visibility functions of the editor's time rows with one flag for each test type
 * and checks which rows end up shown. The type is set by making it the sole entry of the pulse
 * list, and each row is then read back from its controls on Pulse1 by object name. Pulse1 is
 * shared by the cases, so each starts from the rows the one before left.
 */
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/editor/TimeFieldsVisible.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Whether all four controls of a row are shown (1), all hidden (0), or mixed (-1).
int Row(std::initializer_list<const char*> names)
{
    int shown = 0;
    int count = 0;
    for (const char* name : names) {
        QWidget* control = Pulse1->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        // isHidden reads the control's own state, so the window need not be on screen.
        shown += control && !control->isHidden();
        ++count;
    }
    // Three of four shown gives -1, which matches no expected value, so a half-switched row fails.
    return shown == count ? 1 : shown == 0 ? 0 : -1;
}

int TestDurationRow() { return Row({"cmbTestDurationMode", "txtDuration", "spnTestDuration", "Label6"}); }
int StepDurationRow() { return Row({"cmbStepDurationMode", "txtStepDuration", "spnStepDuration", "Label8"}); }
int WarmupRow() { return Row({"cmbInitialWarmup", "txtInitialWarmup", "spnInitialWarmup", "lblInitialWarmup"}); }
int DelayRow() { return Row({"DelayMode", "txtStepDelay", "spnDelay", "Label10"}); }

TEST(TimeFieldsVisible, RowsByTestType)
{
    LoadPulse1();
    AddTestEditorControls(Pulse1);
    EXPECT_EQ(WarmupRow(), 0); // hidden at design time
    // The flag alone decides warm-up and delay; power magnetics keeps its step duration even with
    // false.
    const struct {
        const char* type;
        bool show;
        int testDuration;
        int stepDuration;
    } cases[] = {
        {"AC VOLTAGE DIPS", true, 0, 0},
        {"AC VOLTAGE SHORT INTERRUPTIONS", true, 0, 0},
        {"POWER MAGNETICS CONTINUOUS", false, 0, 1},
        {"POWER MAGNETICS CONTINUOUS", true, 0, 1},
        {"DIPS BY POWER", true, 0, 0}, // dips first
        {"AC VOLTAGE VARIATIONS", true, 1, 1},
        {"AC VOLTAGE VARIATIONS", false, 0, 0},
    };
    for (const auto& c : cases) {
        Pulse1->cmbPulseList->clear();
        // The first entry added to an empty combo box becomes the current one, which selects the
        // type.
        Pulse1->cmbPulseList->addItem(QString::fromLatin1(c.type));
        TestDurationVisible(c.show);
        StepDurationVisible(c.show);
        InitialWarmupVisible(c.show);
        DelayVisible(c.show);
        EXPECT_EQ(TestDurationRow(), c.testDuration) << c.type << c.show;
        EXPECT_EQ(StepDurationRow(), c.stepDuration) << c.type << c.show;
        EXPECT_EQ(WarmupRow(), c.show ? 1 : 0) << c.type;
        EXPECT_EQ(DelayRow(), c.show ? 1 : 0) << c.type;
    }
}

} // namespace
