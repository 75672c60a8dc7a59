#pragma once

#include "RemoteBus.h"

#include "platform/profile/Profile.h"
#include "tests/support/SimulatedBench.h"
#include "platform/ui/Dialogs.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/base/Globals.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/shell/Main.h"
#include "vantor/shell/ProgramState.h"
#include "tests/support/RunPhases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace remotetest {

// The program's Main on the simulated bench (the AC switch and AC source on
// pseudo-terminals, on the bench's clock), a settings
// directory of its own with the area's test files, and the automation server
// on a session bus of the test's own.
class OnTheBench : public ::testing::Test, protected testsupport::SimulatedBench {
protected:
    explicit OnTheBench(int pace = 0)
        : SimulatedBench(pace)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(UsePrivateSessionBus());
        savedHome_ = qgetenv("VANTOR_HOME");
        qputenv("VANTOR_HOME", home_.path().toUtf8());
        ui::TestResponder::Instance().Clear();
        ASSERT_TRUE(MapBenchPorts());
        for (const char* name : {"DIPS_REMOTE.PLS", "ACDIPS_REMOTE.PLS", "FOREIGN.PLS"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/remote/") + QLatin1String(name),
                                    HomeFile(QString::fromLatin1(name))));
        BeforeStart();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Main(), 0);
        ASSERT_TRUE(ApplicationLoaded);
        ASSERT_TRUE(RemoteControlServerRegistered());
    }
    void TearDown() override
    {
        UnregisterRemoteControlServer();
        if (Pulse1 && Pulse1->isVisible()) {
            RemoteControlActive = true; // no save question on the way out
            Pulse1->close();
        }
        delete Pulse1.data();
        // A test that follows without starting the program is not after
        // a Quit, nor a run of this one.
        ResetProgramState();
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
        qputenv("VANTOR_HOME", savedHome_);
    }

    // What a test sets up before the program starts.
    virtual void BeforeStart() {}

    QString HomeFile(const QString& name) const { return QDir(home_.path()).filePath(name); }
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }
    static bool Until(const std::function<bool()>& ready, int ms = 20000) { return QTest::qWaitFor(ready, ms); }

    QTemporaryDir home_;

private:
    QByteArray savedHome_;
};

} // namespace remotetest
