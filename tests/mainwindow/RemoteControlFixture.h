#pragma once

#include "RemoteBus.h"

#include "platform/printer/Printer.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/RemotecontrolServer.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/shell/ProgramState.h"
#include "tests/support/RunPhases.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace remotetest {

// The main window loaded and shown on a settings directory of its own, a
// test and a report with their default parameters, the server on a private
// session bus, and a printer that keeps what it is given.
class RemoteControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome_ = qgetenv("VANTOR_HOME");
        qputenv("VANTOR_HOME", home_.path().toUtf8());
        ui::TestResponder::Instance().Clear();
        ASSERT_TRUE(UsePrivateSessionBus());
        // No run behind this test, nor anything else the last one left.
        ResetProgramState();
        ApplicationLoaded = true;
        // A window an earlier test left behind has lost its test: this one
        // loads its own.
        delete Pulse1.data();
        Pulse1Form* window = TouchPulse1();
        window->show();
        CurrentTest->SetTestName(QStringLiteral("Untitled"));
        CurrentTest->SetDescription(QStringLiteral("Dips on <b>line</b> 1"));
        CurrentTest->SetStatus(QStringLiteral("PASS"));
        InitReportInfo();
        printer_ = std::make_shared<platform::printer::CapturePrinter>();
        platform::printer::SetSystemPrinter(printer_);
        ASSERT_TRUE(RegisterRemoteControlServer());
    }
    void TearDown() override
    {
        UnregisterRemoteControlServer();
        platform::printer::SetSystemPrinter(nullptr);
        delete Pulse1.data();
        CurrentTest.reset();
        TestTiming.reset();
        CurrentReport.reset();
        ResetProgramState();
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
        qputenv("VANTOR_HOME", savedHome_);
    }

    // Serves the window's events until `ready` holds (at most 10 s).
    static bool Until(const std::function<bool()>& ready) { return QTest::qWaitFor(ready, 10000); }
    QString HomeFile(const QString& name) const { return QDir(home_.path()).filePath(name); }
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    QTemporaryDir home_;
    std::shared_ptr<platform::printer::CapturePrinter> printer_;

private:
    QByteArray savedHome_;
};

// The bus name is held by someone.
inline bool NameOnBus()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({RemoteControlServiceName});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::BlockWithGui);
    return reply.arguments().value(0).toBool();
}

} // namespace remotetest
