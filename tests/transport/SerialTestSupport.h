#pragma once

#include "driverlib/transport/CRS232Routines.h"
#include "driverlib/transport/frmCommsControl.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "tests/support/FastClock.h"
#include "sim/PtyLink.h"
#include "sim/SimInstrument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace transporttest {

using testsupport::FastClock;
using testsupport::ScopedClock;

// Closes the log window and lets Qt delete it, so each test starts without
// one.
inline void CloseLogWindow()
{
    if (frmTXRXLog* window = frmTXRXLog::Existing())
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QStringList LogLines()
{
    frmTXRXLog* window = frmTXRXLog::Existing();
    return window ? window->Lines() : QStringList();
}

// A simulated instrument on a pseudo-terminal, reachable as serial port 3
// (SERIAL.INI [PORTS] COM3), so "ASRL3::INSTR" opens it. Both shared port
// controls are closed before and after each test.
class SerialFixture : public ::testing::Test {
protected:
    static constexpr int kPort = 3;

    void SetUp() override
    {
        CloseAll();
        CloseLogWindow();
        instrument.SetSplitAtAnyOf("\r\n");
        instrument.SetReplyTerminator("\r\n");
        link = std::make_unique<sim::PtyLink>(instrument);
        ASSERT_TRUE(link->IsOpen()) << link->ErrorText().toStdString();
        ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM%1").arg(kPort),
                                                   link->SlavePath(), QStringLiteral("SERIAL.INI")));
    }

    void TearDown() override
    {
        CloseAll();
        link.reset();
        CloseLogWindow();
    }

    // The controls are shared by every transport in the process: start
    // each test as a freshly loaded library would.
    static void CloseAll()
    {
        for (int index = 1; index <= 2; ++index) {
            serialtx::InstrumentClose(index);
            serialtx::Port(index).SetInputLen(0);
            serialtx::Port(index).SetHandshaking(0);
        }
    }

    // Waits (real time) until the instrument holds `count` messages.
    void WaitForMessages(int count, int limitMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (instrument.Received().size() < count && timer.elapsed() < limitMs)
            QThread::msleep(1);
    }

    sim::SimInstrument instrument;
    std::unique_ptr<sim::PtyLink> link;
};

inline QString Resource(int port)
{
    return QStringLiteral("ASRL%1::INSTR").arg(port);
}

} // namespace transporttest
