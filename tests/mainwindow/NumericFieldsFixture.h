/*
 * Gives the variation editor's tests a window built from fixture definitions and short ways to
 * reach its controls. A test calls Build with a type's description, then edits a page's fields
 * through the accessors, which turn the page's identifier into a control index. What the edit did
 * is read back from the current test's variation, the status bar hint and the beep count.
 */
#pragma once

#include "../editorbuilder/EditorBuilderFixture.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/EditorVariations.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/ShellRoutines.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

namespace variationtest {

// The real window with its pages built by the real builder from the
// variation tests' definitions; beeps are counted.
class VariationEditorTest : public editortest::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        LoadSystem(editortest::FixtureText(QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/variations/CONFTAVO.INI")));
        MainsFrequency = 50;
        EditorReady = true;
        TestEditorBuilding = false;
        beeps_ = 0;
        BeepHook = [this] { ++beeps_; };
    }
    void TearDown() override
    {
        // The hook's lambda holds this fixture's pointer, so it must not outlive the test.
        BeepHook = nullptr;
        MainsFrequency = 0;
        TestChanged = false;
        EditorTest::TearDown();
    }
    void Build(const QString& description)
    {
        // Choosing the type makes a new test (the list's Click): an earlier
        // test's edits are no concern here.
        TestChanged = false;
        // The selection comes first, since the next line takes the new test's type from the list's
        // current entry.
        Select(description);
        NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
        TestChanged = false;
    }
    int Page(const char* id) const { return IdentifiertoIndex(QString::fromLatin1(id)); }
    template <typename Control>
    Control* On(const char* name, int page) const
    {
        // EXPECT_NE records a missing control but does not stop the test, so null still reaches
        // the caller.
        auto* control = Element<Control>(Pulse1, QString::fromLatin1(name), page);
        EXPECT_NE(control, nullptr) << name << "_" << page;
        return control;
    }
    QLineEdit* Initial(const char* id) const { return On<QLineEdit>("txtInitialValue", Page(id)); }
    QLineEdit* Final(const char* id) const { return On<QLineEdit>("txtFinalValue", Page(id)); }
    QLineEdit* Step(const char* id) const { return On<QLineEdit>("txtStepValue", Page(id)); }
    QComboBox* RampMode(const char* id) const { return On<QComboBox>("cmbVoltAngle", Page(id)); }
    std::shared_ptr<CVariation> Values(const char* id) const
    {
        // Looked up in CurrentTest at each call: fetch it again after Build, which replaces the
        // test.
        return CurrentTest->Item(QString::fromLatin1(id))->Item(1);
    }
    QString Hint() const { return Pulse1->Panel(1)->Text(); }

    int beeps_ = 0;
};

} // namespace variationtest
