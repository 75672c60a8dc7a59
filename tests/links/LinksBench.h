/*
 * Builds a bench on which tests drive the instrument links from the settings file down to the
 * lines a simulated instrument receives. SetUp installs and loads the settings, attaches the
 * simulators to the bus, then creates the window and Communications; TearDown takes these globals
 * down again. The setting and type-list helpers work on the same globals, SetupParameters and
 * Pulse1, so they are usable only while those exist. A test acts by member name through Call, Get
 * and Raise, and reads the outcome from the received lines, the dialogs shown and the window's
 * fields.
 */
#pragma once

#include "platform/profile/IniRoutines.h"
#include "platform/automation/Automation.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/VbColour.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/links/CCommunications.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "vantor/reports/OptionsSettings.h"
#include "tests/support/RunPhases.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QSignalBlocker>
#include <gtest/gtest.h>
#include <memory>

namespace linkstest {

// The settings the links read, loaded as the start-up loads them.
inline void LoadCommSettings()
{
    // A new object each time, so a value left by SetSetting does not reach the next load.
    SetupParameters = std::make_shared<CSetupParameters>();
    LoadOptionsSettings();
}

inline void SetSetting(const QString& name, const QString& value)
{
    SetupParameters->Item(name)->SetValue(value);
}

inline QString Setting(const QString& name)
{
    return SetupParameters->Item(name)->Value();
}

// The test-type list showing a type, as the links read it. A choice in the
// list makes a new test (its Click); these tests are about the links, so
// the list only shows the entry.
inline void AddTypeEntry(const QString& text, const QVariant& data)
{
    const QSignalBlocker quiet(Pulse1->cmbPulseList);
    Pulse1->cmbPulseList->addItem(text, data);
    // An empty list has index -1, so the first entry added ends up shown; later entries leave the
    // choice where it is.
    if (Pulse1->cmbPulseList->currentIndex() < 0)
        Pulse1->cmbPulseList->setCurrentIndex(0);
}

inline void ShowTypeEntry(int index)
{
    const QSignalBlocker quiet(Pulse1->cmbPulseList);
    Pulse1->cmbPulseList->setCurrentIndex(index);
}

inline void ShowTypeEntry(const QString& text)
{
    // A text not in the list gives -1 from findText, which leaves the list showing no entry rather
    // than failing.
    ShowTypeEntry(Pulse1->cmbPulseList->findText(text));
}

// Puts the fixture settings file into the settings directory.
inline void InstallFixtureSettings()
{
    const QString target = platform::profile::SettingsDirectory() + QStringLiteral("/VANTOR.INI");
    // QFile::copy refuses to overwrite, so the file of the test before has to go first.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VANTOR_TEST_FIXTURES "/links/fixtures/VANTOR.INI"), target));
    // The copy takes over the fixture's permissions; a read-only fixture would otherwise leave a
    // settings file that cannot be written.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace linkstest

// The main window, Communications with both drivers, the settings of the
// fixture VANTOR.INI, and both instruments on the simulated GPIB bus (the
// switch at address 3, the source at 1), on virtual time.
class LinksBench : public ::testing::Test {
protected:
    static constexpr int kSwitchAddress = 3;
    static constexpr int kSourceAddress = 1;

    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        if (qEnvironmentVariableIsEmpty("VANTOR_SERVER_PATH"))
            qputenv("VANTOR_SERVER_PATH", QCoreApplication::applicationDirPath().toUtf8());
        linkstest::InstallFixtureSettings();
        // The fixture replaces only VANTOR.INI, so a SYNC_PROBLEM written by WriteSync in an
        // earlier test would still be in SOURCES.INI.
        platform::profile::DeleteKey("GENERAL", "SYNC_PROBLEM", "SOURCES.INI");
        WriteSourceModel("AC SOURCE 3000", "3,SINGLE");
        WriteSourceModel("KYVULVI-135", "13.5,THREE");
        WriteSourceModel("KYVULVI-90", "9,SINGLE");
        linkstest::LoadCommSettings();
        switchLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kSwitchAddress, simSwitch);
        sourceLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kSourceAddress, simSource);
        Pulse1 = new Pulse1Form();
        Communications = std::make_shared<CCommunications>();
        MarkRunStopped();
        CommunicationsOpen = false;
        PulseResultText = QStringLiteral("PASS");
    }
    void TearDown() override
    {
        Communications.reset();
        delete Pulse1.data();
        CurrentTest.reset();
        ConfiguredSystem.reset();
        SetupParameters.reset();
        MarkRunStopped();
        CommunicationsOpen = false;
        CommandLine.clear();
        // Asked before the Clear below, which would drop the unused answers this check is looking
        // for.
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
        ui::TestResponder::Instance().Clear();
    }

    static void WriteSourceModel(const QString& model, const QString& value)
    {
        ASSERT_TRUE(platform::profile::WriteString("SOURCES", model, value, "SOURCES.INI"));
    }
    static void WriteSync(const QString& value)
    {
        ASSERT_TRUE(platform::profile::WriteString("GENERAL", "SYNC_PROBLEM", value, "SOURCES.INI"));
    }

    static QVariant Call(const std::shared_ptr<QObject>& object, const char* member, const QVariantList& args = {})
    {
        return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Method, args);
    }
    static QVariant Get(const std::shared_ptr<QObject>& object, const char* member)
    {
        return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Get);
    }
    // Raises a driver event as the driver would.
    template <typename... Args>
    static void Raise(const std::shared_ptr<QObject>& driver, const char* event, Args... args)
    {
        // A direct connection runs the event's handlers before this returns, so a test can check
        // their effect on the next line. An unknown event or arguments that do not fit it make
        // invokeMethod return false, which fails the test.
        ASSERT_TRUE(QMetaObject::invokeMethod(driver.get(), event, Qt::DirectConnection, args...));
    }

    static QString SourceLines(const sim::SimInstrument& instrument)
    {
        // Joins the lines into one string to compare: ":OUTP 0" then ":SYST:ERR?" reads ":OUTP
        // 0|:SYST:ERR?", whatever line ending each was sent with.
        QStringList lines;
        for (const QByteArray& line : instrument.Received())
            lines << QString::fromLatin1(line).trimmed();
        return lines.join(QLatin1Char('|'));
    }

    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    // What the window shows of the links.
    static QString MenuCaption(int item) { return Pulse1->mnuCCommopenclose.value(item)->text(); }
    static QString CommsField() { return Pulse1->PanSetupComm->text(); }
    static int CommsFieldColour() { return ui::ForeColor(Pulse1->PanSetupComm); }
    static StatusBarPanel* Panel(const char* key) { return Pulse1->Panel(QString::fromLatin1(key)); }
    static QString EutLabel() { return Pulse1->lblEUTStatus->text(); }
    // isHidden asks about the image itself, so it works though the window is never shown, where
    // isVisible would be false. Both images are checked: with both shown or both hidden, neither
    // EutOnShown nor EutOffShown holds.
    static bool EutOnShown() { return !Pulse1->imgEutStatus[1]->isHidden() && Pulse1->imgEutStatus[0]->isHidden(); }
    static bool EutOffShown() { return !Pulse1->imgEutStatus[0]->isHidden() && Pulse1->imgEutStatus[1]->isHidden(); }

    // Members are destroyed in reverse order: the attachments go first, while the instruments and
    // the bus they were built on still exist, and the virtual clock goes last.
    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimACSwitch simSwitch;
    sim::SimACSource simSource;
    std::unique_ptr<sim::GpibAttachment> switchLink;
    std::unique_ptr<sim::GpibAttachment> sourceLink;
};
