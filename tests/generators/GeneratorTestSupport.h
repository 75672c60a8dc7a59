#pragma once

#include "driverlib/generators/DriverSkeleton.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/PtyLink.h"
#include "sim/SimInstrument.h"

#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/frmCommsControl.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace gentest {

// The state a driver reported through ReflectCommsState, in order.
inline QList<int> States(const QSignalSpy& spy)
{
    QList<int> states;
    for (const auto& call : spy)
        states.append(call.at(0).toInt());
    return states;
}

inline const QList<ui::DialogRecord>& Shown()
{
    return ui::TestResponder::Instance().Shown();
}

inline QString TransportClass(QObject* transport)
{
    return transport ? QString::fromLatin1(transport->metaObject()->className()) : QString();
}

// A file of the given bytes in the folder.
inline QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A ".BIN" record: type, n, the n + 1 data bytes.
inline QByteArray Record(int type, const QByteArray& data)
{
    return QByteArray(1, char(type)) + QByteArray(1, char(data.size() - 1)) + data;
}

// One Intel HEX data record with its checksum.
inline QByteArray HexLine(int address, const QByteArray& data)
{
    QByteArray bytes;
    bytes += char(data.size());
    bytes += char((address >> 8) & 0xFF);
    bytes += char(address & 0xFF);
    bytes += char(0);
    bytes += data;
    unsigned sum = 0;
    for (char b : bytes)
        sum += static_cast<unsigned char>(b);
    bytes += char((0x100 - (sum & 0xFF)) & 0xFF);
    return ":" + bytes.toHex().toUpper();
}

// An ".H86" file of `count` sixteen-byte data records.
inline QList<QByteArray> HexLines(int count)
{
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i)
        lines << HexLine(i * 16, QByteArray(16, char(i)));
    return lines;
}

// The lines as a file, each ended by CR LF.
inline QByteArray Join(const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}

// The library's download window while it is loaded.
inline trelix32::FrmDownLoad* DownloadWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<trelix32::FrmDownLoad*>(widget))
            return window;
    return nullptr;
}

// Boxes are answered by the test responder; a box nobody expected fails.
class ResponderTest : public ::testing::Test {
protected:
    void SetUp() override { ui::TestResponder::Instance().Clear(); }
    void TearDown() override
    {
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
        ui::TestResponder::Instance().Clear();
    }
    static void AnswerBoxes(int count)
    {
        for (int i = 0; i < count; ++i)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    }
};

// A simulated instrument at a GPIB address, on virtual time.
template <typename Instrument>
class GpibBench : public ResponderTest {
protected:
    static constexpr int kAddress = 9;

    void SetUp() override
    {
        ResponderTest::SetUp();
        instrument.SetSplitAtAnyOf("\r\n");
        attachment = std::make_unique<sim::GpibAttachment>(bus.bus(), kAddress, instrument);
    }
    void TearDown() override
    {
        attachment.reset();
        ResponderTest::TearDown();
    }
    // A driver opened on the instrument; the traffic so far is forgotten.
    template <typename Driver>
    void Open(Driver& driver, bool autoCheck)
    {
        driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), autoCheck, false);
        ASSERT_TRUE(driver.InstrumentFound());
        Mark();
    }
    QByteArray Traffic() const { return instrument.RawInput().mid(mark); }
    void Mark() { mark = instrument.RawInput().size(); }

    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    Instrument instrument;
    std::unique_ptr<sim::GpibAttachment> attachment;
    qsizetype mark = 0;
};

using GpibGeneratorBench = GpibBench<sim::SimInstrument>;

// A simulated instrument on a pseudo-terminal that serial port 7 names;
// port 8 names a device that does not exist.
template <typename Instrument>
class PtyBench : public ResponderTest {
protected:
    static constexpr int kPort = 7;

    void SetUp() override
    {
        ResponderTest::SetUp();
        instrument.SetSplitAtAnyOf("\r\n");
        link = std::make_unique<sim::PtyLink>(instrument);
        ASSERT_TRUE(link->IsOpen()) << link->ErrorText().toStdString();
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM7", link->SlavePath(), "SERIAL.INI"));
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM8", "/nonexistent/ttyNone", "SERIAL.INI"));
    }
    void TearDown() override
    {
        // Both generator controls let go of the device before it goes.
        frmCommsControl::Instance().comRS232(1).SetPortOpen(false);
        frmCommsControl::Instance().comRS232(2).SetPortOpen(false);
        link.reset();
        ResponderTest::TearDown();
    }

    Instrument instrument;
    std::unique_ptr<sim::PtyLink> link;
};

using PtyGeneratorBench = PtyBench<sim::SimInstrument>;

} // namespace gentest
