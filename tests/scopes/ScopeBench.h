#pragma once

#include "driverlib/scopes/CLeCroy.h"
#include "driverlib/scopes/CPhilips.h"
#include "driverlib/scopes/CTektronixTDS620B.h"
#include "driverlib/transport/CIEEE.h"
#include "driverlib/transport/frmProgress.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/SimLeCroyScope.h"
#include "sim/SimPhilipsScope.h"
#include "sim/SimTektronixScope.h"

#include "platform/automation/Automation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

// The three oscilloscope drivers against their simulators on the simulated
// GPIB bus, on virtual time: Tektronix at address 7, LeCroy at 8, Philips
// at 9.
class ScopeBench : public ::testing::Test {
protected:
    static constexpr int kTektronix = 7;
    static constexpr int kLeCroy = 8;
    static constexpr int kPhilips = 9;

    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        tekLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kTektronix, tek);
        lecroyLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kLeCroy, lecroy);
        philipsLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kPhilips, philips);
    }
    void TearDown() override
    {
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
        ui::TestResponder::Instance().Clear();
    }

    // Opens the driver's GPIB link; what the instrument got so far is
    // forgotten.
    template <typename Driver>
    void Open(Driver& driver, int address, sim::SimInstrument& instrument, bool autoCheck = false)
    {
        driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(address), autoCheck, false);
        ASSERT_TRUE(driver.InstrumentFound());
        instrument.ClearReceived();
    }

    static QStringList Received(const sim::SimInstrument& instrument)
    {
        QStringList lines;
        for (const QByteArray& message : instrument.Received())
            lines.append(QString::fromLatin1(message));
        return lines;
    }
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    // The GPIB transport a driver holds.
    static CIEEE* Gpib(QObject* driverTransport) { return qobject_cast<CIEEE*>(driverTransport); }

    // A waveform of `count` samples 1, 2, 3, ... (Tektronix digitiser levels).
    static sim::SimScopeWaveform Ramp(int count)
    {
        sim::SimScopeWaveform waveform;
        for (int i = 1; i <= count; ++i)
            waveform.samples.append(i);
        return waveform;
    }

    // The library's progress windows that are loaded now.
    static int ProgressWindows()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<trelix32::frmProgress*>(widget))
                ++count;
        }
        return count;
    }

    // Calls a method by name with in-out arguments.
    static QVariant Call(const std::shared_ptr<QObject>& object, const char* member, QVariantList& args)
    {
        return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Method, args);
    }
    // Objects created by ProgID come from the library built beside the tests.
    static void UseBuiltServer()
    {
        if (qEnvironmentVariableIsEmpty("VANTOR_SERVER_PATH"))
            qputenv("VANTOR_SERVER_PATH", QCoreApplication::applicationDirPath().toUtf8());
    }

    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimTektronixScope tek;
    sim::SimLeCroyScope lecroy;
    sim::SimPhilipsScope philips;
    std::unique_ptr<sim::GpibAttachment> tekLink;
    std::unique_ptr<sim::GpibAttachment> lecroyLink;
    std::unique_ptr<sim::GpibAttachment> philipsLink;
};
