#pragma once

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/base/Globals.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/config/configureTavo.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/shell/Main.h"
#include "tests/support/RunPhases.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace shelltest {

// A settings directory of its own for each test, the dialogs answered by
// the test responder, and the end of the program recorded instead of done.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome_ = qgetenv("VANTOR_HOME");
        qputenv("VANTOR_HOME", home_.path().toUtf8());
        ui::TestResponder::Instance().Clear();
        savedEnd_ = EndProgramHook;
        EndProgramHook = [this](int code) { endedWith = code; };
        ProgramEnded = false;
        CommandLine.clear();
        MarkRunStopped();
    }
    void TearDown() override
    {
        EndProgramHook = savedEnd_;
        ProgramEnded = false;
        CommandLine.clear();
        MarkRunStopped();
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
        qputenv("VANTOR_HOME", savedHome_);
    }

    static void WriteSettings(const QByteArray& text)
    {
        ASSERT_TRUE(platform::profile::ReplaceFileAtomically(platform::profile::ResolvePath(SettingsFileName), text));
    }
    static QString Setting(const char* section, const char* key)
    {
        return platform::profile::ReadValue(SettingsFileName, QString::fromLatin1(section), QString::fromLatin1(key));
    }
    static QString Parameter(const char* name)
    {
        return SetupParameters->Item(QString::fromLatin1(name))->Value();
    }
    // A box that no test expects fails the test again (as the test main
    // sets it up), after a test answered boxes itself.
    static void FailOnUnexpectedBoxes()
    {
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
    }
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    QTemporaryDir home_;
    int endedWith = -1;

private:
    QByteArray savedHome_;
    std::function<void(int)> savedEnd_;
};

// Main in process, on a settings directory of its own; what a start-up
// leaves is released after the test.
class MainInProcess : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ApplicationLoaded = false;
        delete Pulse1.data();
        ConfigureSystemHook = [] { ConfigureSystem(); };
    }
    void TearDown() override
    {
        // What a test leaves in the report is not the subject of its close.
        if (CurrentReport)
            CurrentReport->MarkSaved();
        if (Pulse1 && Communications)
            Pulse1->close();
        delete Pulse1.data();
        ConfigureSystemHook = [] { ConfigureSystem(); };
        ApplicationLoaded = false;
        Communications.reset();
        SetupParameters.reset();
        ShellTest::TearDown();
    }
};

} // namespace shelltest
