#pragma once

#include "../editorbuilder/EditorBuilderFixture.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/base/ShellRoutines.h"
#include "tests/support/RunPhases.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace editorvalidation {

// The main window with the editor built by the real builder for a test type
// of the fixture's definitions, its values shown as after File/New, the
// editor ready for input, and every beep counted.
class EditorFixture : public editortest::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Filling the test-type list chooses its first entry, which makes a
        // new test: nothing of an earlier test is left to save.
        TestChanged = false;
        editortest::WriteSettingsFile(QStringLiteral("COILS.INI"), editortest::ShippedFile("COILS.INI"));
        LoadSystem(editortest::FixtureText(QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/EditorValidation/CONFTAVO.INI")),
                   QStringLiteral("EVT"));
        beeps = 0;
        BeepHook = [this] { ++beeps; };
        MainsFrequency = 50;
        // The window's own redisplay steps (a test of the redisplay order
        // may have put recorders in their place).
        EditorRedisplaySteps().DisplayGeneralValues = [] { DisplayGeneralValues(); };
        EditorRedisplaySteps().DisplayTimeValuesinGUI = [] { DisplayTimeValuesinGUI(); };
    }
    void TearDown() override
    {
        BeepHook = nullptr;
        EditorReady = false;
        TestEditorBuilding = false;
        MainsFrequency = 0;
        MarkRunStopped();
        RunMode = 0;
        TestChanged = false;
        EditorTest::TearDown();
    }
    void Build(const QString& description)
    {
        // Choosing the type makes a new test (the list's Click): an earlier
        // test's edits are no concern here.
        TestChanged = false;
        Select(description);
        NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
        EditorReady = true;
        RefreshNewFileInformation();
        TestChanged = false;
    }
    template <typename Control = QWidget>
    Control* Find(const QString& name) const
    {
        auto* control = Pulse1->findChild<Control*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    QString Hint() const { return Pulse1->Panel(1)->Text(); }
    // Types the keys one by one into the control, as the operator does.
    static void Type(QWidget* control, const QString& keys)
    {
        for (const QChar key : keys)
            QTest::keyClick(control, key.toLatin1());
    }
    // Moves the focus into the control and out of it again.
    static void Focus(QWidget* control)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(control, &in);
    }
    static void Leave(QWidget* control)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(control, &out);
    }
    const QList<ui::DialogRecord>& Shown() const { return ui::TestResponder::Instance().Shown(); }

    int beeps = 0;
};

} // namespace editorvalidation
