/*
 * Runs the driver's firmware download end to end against a simulated generator, over a serial
 * pseudo-terminal and over GPIB, and checks the bytes that arrive, the message boxes shown and the
 * state of the port afterwards. The tests that download queue the answers to the boxes first,
 * because DownLoadFirmWare raises the boxes while it runs. The serial fixture takes a snapshot of
 * the port once the driver is connected, and tests compare the port with it after success, failure
 * and abort alike. Zero-interval timers observe or disturb a transfer while the call is still
 * running.
 */
#include "GeneratorTestSupport.h"

#include "driverlib/generators/FirmwareRecords.h"
#include "driverlib/generators/KyvPexa.h"
#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/frmCommsControl.h"
#include "sim/SimKyvPexa.h"
#include "tests/support/FastClock.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace gentest;

namespace {

// Each value is narrowed to one char, so 255 is stored as the byte 0xFF, and a 0 becomes an
// ordinary element instead of ending the data as it would in a C string.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}

// A firmware file whose records hold the bytes a serial line could take
// for control characters.
QByteArray FirmwareBytes()
{
    // Five records, the last of type 255, which ends the download. The first carries the version
    // bytes read as 1.47; the second and third hold CR (13), LF (10), XON (17) and XOFF (19),
    // forty XONs in a row among them, which software flow control would swallow instead of passing
    // on.
    return Record(1, Bytes({1, 255, 4, 7, 0})) + Record(2, Bytes({0, 13, 17, 19, 255, 10, 6}))
        + Record(2, QByteArray(40, char(17))) + Record(3, Bytes({19, 19, 13, 10})) + Record(255, Bytes({0}));
}

} // namespace

// A 255 in the version bytes shows up as a dot and the digits beside it are joined: 1,255,4,7
// gives 1.47. A further number after two minor digits becomes a Beta suffix, while a second 255
// gives a third dotted part. Among these cases ShownVersion rewrites just the Beta label. The last
// case bypasses Record and is too short to yield a label.
TEST(FirmwareLabels, FromTheFirstRecord)
{
    struct Case {
        QByteArray record;
        QString label;
        QString shown;
    };
    const QList<Case> cases = {
        {Record(1, Bytes({1, 255, 4, 7, 0})), "1.47", "1.47"},
        {Record(1, Bytes({1, 255, 7, 5, 39, 0})), "1.75 Beta 39", "1.75 KEBU 3902"},
        {Record(1, Bytes({1, 255, 7, 255, 39, 0})), "1.7.39", "1.7.39"},
        {Record(1, Bytes({2, 0})), "2", "2"},
        {QByteArray("\x01\x05\x01", 3), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(firmware::VersionLabel(c.record), c.label);
        EXPECT_EQ(firmware::ShownVersion(firmware::VersionLabel(c.record)), c.shown);
    }
}

class PexaDownloadSerial : public PtyBench<sim::SimKyvPexa> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        instrument.SetXonXoffFraming(true);
        PtyBench<sim::SimKyvPexa>::SetUp();
        // The port is closed and given settings that differ in every field from the 9600,N,8,2
        // used during a transfer, so a download that forgets to restore them cannot go unnoticed.
        auto& port = frmCommsControl::Instance().comRS232(1);
        port.SetPortOpen(false);
        port.SetSettings(QStringLiteral("19200,E,7,1"));
        port.SetHandshaking(2);
        port.SetInputLen(0);
        driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("7"), false, false);
        ASSERT_TRUE(driver.InstrumentFound());
        port.SetDTREnable(true);
        // Taken after connecting and raising DTR, since this is the state a download has to put
        // back.
        before = PortState();
        firmwarePath = WriteFile(dir, "PEXA175.BIN", FirmwareBytes());
    }
    // Four fields joined by bars, such as 19200,E,7,1|2|DTR|open. A low DTR is written as a dash,
    // so the field count stays fixed and callers can cut the text by position.
    static QString PortState()
    {
        auto& port = frmCommsControl::Instance().comRS232(1);
        return port.Settings() + QStringLiteral("|") + QString::number(port.Handshaking())
            + (port.DTREnable() ? QStringLiteral("|DTR") : QStringLiteral("|-"))
            + (port.PortOpen() ? QStringLiteral("|open") : QStringLiteral("|closed"));
    }
    void ExpectPortAsBefore()
    {
        EXPECT_EQ(PortState(), before);
        // Pins the snapshot itself; without this, a setup that never configured the port would
        // still compare equal to its own wrong state.
        EXPECT_EQ(before, QStringLiteral("19200,E,7,1|2|DTR|open"));
    }
    // A property that does not exist reads as an invalid variant and so as false. The tests expect
    // false after a cancelled or unreadable file, and true once a transfer was attempted, even if
    // it failed.
    bool LogOn() { return driver.mVisa()->property("TxRXlogStatus").toBool(); }

    QTemporaryDir dir;
    sim::SimKyvPexa& generator = instrument;
    KyvPexa driver;
    QString firmwarePath;
    QString before;
};

TEST_F(PexaDownloadSerial, TheWholeFileRecordByRecord)
{
    QStringList during;
    QTimer watch;
    // An interval of zero fires on each pass of the event loop, so samples are taken only because
    // the download processes events while it runs; the check that the list is not empty relies on
    // that.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (DownloadWindowShown())
            during << PortState().section(QLatin1Char('|'), 0, 2);
    });
    watch.start();
    // The first OK accepts the question about the two versions, the second closes the success box.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_TRUE(driver.DownLoadFirmWare(firmwarePath));
    watch.stop();

    EXPECT_EQ(generator.Loaded(), FirmwareBytes());
    EXPECT_EQ(generator.RecordCount(), 5);
    ASSERT_FALSE(during.isEmpty());
    EXPECT_EQ(during.first(), QStringLiteral("9600,N,8,2|0|-"));
    // The count of the first sample must equal the number of samples, so the settings did not
    // change at any sampled moment while the window was up.
    EXPECT_EQ(during.count(during.first()), during.size());
    ExpectPortAsBefore();
    EXPECT_TRUE(LogOn());
    EXPECT_EQ(DownloadWindowShown(), nullptr);
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Stelvar Download"));
    // 33 is 32 + 1, the question icon with OK and Cancel buttons.
    EXPECT_EQ(Shown().at(0).buttons, 33);
    EXPECT_EQ(Shown().at(0).prompt.toStdString(), ("Version number in " + firmwarePath + " is 1.47.\n"
                                        "Version number in flash is 1.75 KEBU 3902.\n"
                                        "Do you wish to download firmware from "
                                        + firmwarePath + "?").toStdString());
    EXPECT_EQ(Shown().at(1).prompt, QStringLiteral("Download firmware\n\nDownLoad successful..."));
    EXPECT_EQ(Shown().at(1).buttons, 64);
}

TEST_F(PexaDownloadSerial, CancelMissingAndShortFiles)
{
    // Cancel: nothing sent, nothing switched.
    generator.ClearReceived();
    // The log staying off and the missing request show that the question comes before anything is
    // switched or sent.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbCancel);
    EXPECT_FALSE(driver.DownLoadFirmWare(firmwarePath));
    EXPECT_FALSE(LogOn());
    EXPECT_FALSE(generator.Received().contains("%DOWNLOAD"));

    struct Case {
        const char* what;
        QString path;
    };
    // The wildcard would match the PEXA175.BIN written by SetUp, yet it has to be refused like a
    // missing file.
    const QList<Case> cases = {
        {"missing", dir.filePath("NONE.BIN")},
        {"wildcard", dir.filePath("PEXA*.BIN")},
        {"a folder", dir.path()},
        {"truncated record", WriteFile(dir, "CUT.BIN", FirmwareBytes().left(12))},
        {"empty", WriteFile(dir, "EMPTY.BIN", QByteArray())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::TestResponder::Instance().Clear();
        // One answer is enough: a bad file is reported before the version question, so the error
        // box is the only one.
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_FALSE(driver.DownLoadFirmWare(c.path));
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown().at(0).prompt, "Error No 31 : " + c.path + "Download Error has Occured.");
        EXPECT_EQ(Shown().at(0).buttons, 16);
        EXPECT_FALSE(LogOn());
        EXPECT_TRUE(generator.Loaded().isEmpty());
    }
    // The simulator's input was cleared once at the top, so this covers the cancelled call and all
    // five bad files together.
    EXPECT_FALSE(generator.Received().contains("%DOWNLOAD"));
    ExpectPortAsBefore();
}

TEST_F(PexaDownloadSerial, RequestNotAcknowledgedOrRefused)
{
    struct Case {
        const char* what;
        sim::SimInstrument::DownloadAnswer answer;
        QString reason;
    };
    const QList<Case> cases = {
        {"no answer", sim::SimInstrument::DownloadAnswer::Nothing, "No ACK received."},
        {"2 answer", sim::SimInstrument::DownloadAnswer::ErrorReply, "Incompatible firmware version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The read timeout passes twenty times faster, still leaving the
        // pseudo-terminal time to bring an answer.
        testsupport::FastClock fast(20);
        // Locals are destroyed in reverse order, so at the end of each case the scoped clock goes
        // first and the clock it was given after it.
        testsupport::ScopedClock scoped(fast);
        generator.SetDownloadAnswer(c.answer);
        // Connects again for each case, so the second does not start from the state the failed
        // first one left in the driver.
        driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("7"), false, false);
        ASSERT_TRUE(driver.InstrumentFound());
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_FALSE(driver.DownLoadFirmWare(firmwarePath));
        EXPECT_TRUE(generator.Loaded().isEmpty());
        ASSERT_EQ(Shown().size(), 2);
        EXPECT_EQ(Shown().at(1).title, QStringLiteral("Communications Error"));
        EXPECT_TRUE(Shown().at(1).prompt.contains(c.reason)) << Shown().at(1).prompt.toStdString();
        EXPECT_TRUE(LogOn());
        EXPECT_EQ(DownloadWindowShown(), nullptr);
        ExpectPortAsBefore();
    }
}

TEST_F(PexaDownloadSerial, AbortFlagSetMidFile)
{
    QTimer abort;
    // The flag is raised from the event loop, between records, once two have been counted.
    abort.setInterval(0);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (generator.RecordCount() >= 2)
            trelix32::bAbortDownload = true;
    });
    abort.start();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(driver.DownLoadFirmWare(firmwarePath));
    abort.stop();
    // The exact count depends on when the timer gets its turn, so two to four is accepted; five
    // would mean the whole file went through.
    EXPECT_GE(generator.RecordCount(), 2);
    EXPECT_LT(generator.RecordCount(), 5);
    EXPECT_EQ(Shown().size(), 1) << "no success box";
    ExpectPortAsBefore();
    EXPECT_TRUE(LogOn());
}

TEST_F(PexaDownloadSerial, AWrongRecordAnswerEndsTheDownload)
{
    // The third record is answered with a 2 followed by ACK (6). The ACK does not rescue it: the 2
    // gives the same reason text as a refused request, and the count of 3 shows that no further
    // record was sent.
    generator.SetRecordFailure(3, QByteArray("2") + char(6));
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(driver.DownLoadFirmWare(firmwarePath));
    EXPECT_EQ(generator.RecordCount(), 3);
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_TRUE(Shown().at(1).prompt.contains(QStringLiteral("Firmware Download has been Aborted.")));
    EXPECT_TRUE(Shown().at(1).prompt.contains(QStringLiteral("Incompatible firmware version.")));
    EXPECT_EQ(DownloadWindowShown(), nullptr);
    ExpectPortAsBefore();
}

TEST_F(PexaDownloadSerial, VersionReaders)
{
    EXPECT_EQ(driver.DownloadReadFlashVersionNum(), QStringLiteral("1.75 KEBU 3902"));
    // With four comma-separated fields the last one is returned; an identity without commas comes
    // back whole.
    generator.SetIdentity("Kyv,KYVPEXA 2,SN1,1.80");
    EXPECT_EQ(driver.DownloadReadFlashVersionNum(), QStringLiteral("1.80"));
    generator.SetIdentity("JUSTONE");
    EXPECT_EQ(driver.DownloadReadFlashVersionNum(), QStringLiteral("JUSTONE"));
    generator.SetFirmwareMissing(true);
    EXPECT_EQ(driver.DownloadReadFlashVersionNum(), QStringLiteral("No firmware"));
    EXPECT_EQ(driver.DownloadReadFileVersionNum(firmwarePath), QStringLiteral("1.47"));
    EXPECT_EQ(driver.DownloadReadFileVersionNum(dir.filePath("NONE.BIN")), QString());
}

class PexaDownloadGpib : public GpibBench<sim::SimKyvPexa> {};

TEST_F(PexaDownloadGpib, TheWholeFileRecordByRecord)
{
    QTemporaryDir dir;
    // The additional type-9 record stands behind the type-255 record, so it must not reach the
    // generator even though it is in the file.
    const QString path = WriteFile(dir, "PEXA.BIN", FirmwareBytes() + Record(9, Bytes({1, 2})));
    KyvPexa driver;
    Open(driver, false);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_TRUE(driver.DownLoadFirmWare(path));
    // Nothing after the type-255 record is sent.
    EXPECT_EQ(instrument.Loaded(), FirmwareBytes());
    EXPECT_TRUE(instrument.AfterEnd().isEmpty());
    EXPECT_TRUE(instrument.Received().contains("%DOWNLOAD"));
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown().at(1).prompt, QStringLiteral("Download firmware\n\nDownLoad successful..."));
}
