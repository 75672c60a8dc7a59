#pragma once

#include "TestFileFixture.h"

#include <QComboBox>

namespace shippedtest {

// The window's editor with the shipped test definitions, each test type
// made by File/New as the operator makes it.
class ShippedEditorTest : public testfiletest::FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        LoadSystem(editortest::ShippedFile("CONFTAVO.INI"));
        TestChanged = false;
    }
    static int Types() { return Pulse1->cmbPulseList->count(); }
    // The list entry (from 1) whose text holds `part`.
    static int Entry(const QString& part)
    {
        for (int k = 0; k < Types(); ++k)
            if (Pulse1->cmbPulseList->itemText(k).contains(part))
                return k + 1;
        return 0;
    }
    static void New(int entry)
    {
        TestChanged = false;
        mnuNewPulse_Click(entry);
        ASSERT_EQ(Pulse1->cmbPulseList->currentIndex(), entry - 1);
    }
};

} // namespace shippedtest
