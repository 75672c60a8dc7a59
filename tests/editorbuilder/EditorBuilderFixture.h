#pragma once

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/configureTavo.h"
#include "vantor/editor/EditorTabs.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/base/Globals.h"
#include "vantor/shell/ProgramState.h"

#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <utility>

namespace editortest {

inline QString FixtureText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

inline void WriteSettingsFile(const QString& name, const QString& text)
{
    ASSERT_TRUE(platform::profile::ReplaceFileAtomically(name, text.toUtf8()));
}

inline QString TestDefinitions() { return FixtureText(QStringLiteral(VANTOR_TEST_FIXTURES "/editorbuilder/fixtures/CONFTAVO.INI")); }
inline QString ShippedFile(const char* name)
{
    return FixtureText(QStringLiteral(VANTOR_TEST_FIXTURES "/../data/") + QLatin1String(name));
}

// A configured system loaded from a definitions file by the real loader,
// the main window with its test-type list filled, and a fresh test.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        // The definitions here offer types of their own that no engine
        // runs; a program started before in this process left its engines'
        // check of the offered types behind.
        typeIdKnownBefore_ = std::exchange(TestTypeIdKnown(), nullptr);
        system_ = std::make_shared<CTavoSYSTEM>();
        ConfiguredSystem = system_;
        LoadPulse1();
        // Choosing a test type asks to save a changed test; an earlier
        // test's edits, pages and runs are no concern of this one.
        ResetProgramState();
        Pulse1->cmbPulseList->clear();
        CurrentTest = std::make_shared<CTestInfo>();
        TestTiming = std::make_shared<CTime>();
    }
    void TearDown() override
    {
        ConfiguredSystem.reset();
        TestTypeIdKnown() = std::move(typeIdKnownBefore_);
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
    }
    void LoadSystem(const QString& definitions, const QString& key = QStringLiteral("DEMO"))
    {
        WriteSettingsFile(QStringLiteral("CONFTAVO.INI"), definitions);
        system_->Flush();
        LoadStandardTypes(key);
        Pulse1->cmbPulseList->clear();
        FillPulseListAndMenu();
    }
    QTabWidget* Tab() const { return Pulse1->findChild<QTabWidget*>(QStringLiteral("Tab1")); }
    // Selects the list entry that shows `description`.
    void Select(const QString& description)
    {
        const int entry = Pulse1->cmbPulseList->findText(description);
        ASSERT_GE(entry, 0) << description.toStdString();
        Pulse1->cmbPulseList->setCurrentIndex(entry);
    }

    std::shared_ptr<CTavoSYSTEM> system_;

private:
    std::function<bool(qint16)> typeIdKnownBefore_;
};

// The test definitions and the shipped coils loaded; Build picks a type in
// the list and makes a new test of it as File/New does.
class BuiltEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        WriteSettingsFile(QStringLiteral("COILS.INI"), ShippedFile("COILS.INI"));
        LoadSystem(TestDefinitions());
    }
    void Build(const QString& description)
    {
        Select(description);
        TestChanged = true;
        NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (int page = 0; page < Tab()->count(); ++page)
            captions << Tab()->tabText(page);
        return captions;
    }
};

} // namespace editortest
