/*
 * Runs KyvQuil's firmware downloads against a simulated generator and compares what the instrument
 * received with the file on disk. The card path sends a hex text file line by line, while the
 * carrier path sends a binary file of typed records that the instrument acknowledges. The tests
 * queue the message box answers before they call the driver, then check the return value, the box
 * text, the traffic and the switches the driver leaves behind. The carrier path runs over GPIB and
 * over a serial link, as each transport adds its own line end.
 */
#include "GeneratorTestSupport.h"

#include "driverlib/generators/KyvQuil.h"
#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/frmCommsControl.h"
#include "sim/SimKyvQuil.h"
#include "tests/support/FastClock.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

using namespace gentest;

namespace {

// Each record is its payload plus two bytes, so the sizes are 7, 32, 5 and 3. The payloads hold
// NUL, CR, LF, XON (0x11), XOFF (0x13) and 0xFF, bytes that a text-based or flow-controlled link
// could swallow or change. The explicit length keeps the leading NUL from ending the literal.
QByteArray CarrierBytes()
{
    return Record(1, QByteArray("\x00\x0D\x11\x13\xFF", 5)) + Record(2, QByteArray(30, char(19)))
        + Record(3, QByteArray("\x11\x0D\x0A", 3)) + Record(255, QByteArray(1, char(0)));
}

// Compared as a prefix, since more text may follow it in the box.
const QString kErrorBox = QStringLiteral("KYVQUIL Download Error Occured\r");
const QString kSuccessBox = QStringLiteral("Download firmware\n\nDownLoad successful...");

bool LogOn(KyvQuil& driver)
{
    return driver.mVisa()->property("TxRXlogStatus").toBool();
}

} // namespace

class QuilDownloadGpib : public GpibBench<sim::SimKyvQuil> {
protected:
    void SetUp() override
    {
        GpibBench<sim::SimKyvQuil>::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

TEST_F(QuilDownloadGpib, CardDownloadLineByLine)
{
    const QList<QByteArray> lines = HexLines(300);
    const QString path = WriteFile(dir, "CARD.H86", Join(lines));
    KyvQuil driver;
    Open(driver, false);
    QStringList captions;
    QTimer watch;
    watch.setInterval(0);
    // A zero-interval timer fires whenever the driver lets the event loop run, so it can sample
    // the window's caption during the blocking call. Only changes of caption are kept.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* window = DownloadWindowShown())
            if (captions.isEmpty() || captions.last() != window->Label1()->text())
                captions << window->Label1()->text();
    });
    watch.start();
    // The answer has to be queued first, because the box opens inside the download call.
    AnswerBoxes(1);
    const qint64 start = clock.clock().NowMilliseconds();
    EXPECT_TRUE(driver.DownLoadFirmWare(QStringLiteral("1"), path));
    watch.stop();
    EXPECT_GE(clock.clock().NowMilliseconds() - start, 5000);

    QList<QByteArray> expected{":INST:NSEL 001", ":SYST:ERR?", ":MMEM:DEL"};
    expected << ":MMEM:LOAD " + lines.at(0);
    for (int i = 1; i < 4; ++i)
        expected << ":MMEM:LOAD " + lines.at(i) << ":SYST:ERR?";
    // The loop queries the error queue only where the percentage changes.
    const qint64 length = Join(lines).size();
    qint64 count = 0;
    int previous = 0;
    for (int i = 4; i < lines.size(); ++i) {
        count += lines.at(i).size() + 2;
        const int percent = static_cast<int>(qRound64(count * 100.0 / length));
        expected << ":MMEM:LOAD " + lines.at(i);
        if (percent != previous)
            expected << ":SYST:ERR?";
        previous = percent;
    }
    EXPECT_EQ(instrument.Received(), expected);
    EXPECT_LT(instrument.Received().count(":SYST:ERR?"), lines.size());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).prompt, kSuccessBox);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Stelvar Download"));
    EXPECT_TRUE(captions.contains(QStringLiteral("Erasing Flash")));
    EXPECT_EQ(captions.last(), QStringLiteral("Download in Progress"));
    EXPECT_EQ(DownloadWindowShown(), nullptr);
    // The downloading flag stays set after a successful download, so callers can't take it as a
    // sign that one is still running.
    EXPECT_TRUE(driver.DownloadingFirmware());
    EXPECT_TRUE(driver.AutoCheckForErrors());
    EXPECT_FALSE(LogOn(driver)) << "the log switch is put back";
}

TEST_F(QuilDownloadGpib, CardCodesAndRefusedFiles)
{
    const QString good = WriteFile(dir, "GOOD.H86", Join(HexLines(5)));
    QList<QByteArray> bad = HexLines(6);
    // The bad line is the last of six, beyond the four sent ahead of the loop. As nothing may be
    // sent for this file, the driver has to check every line before it selects the card.
    bad[5] = ":1000000000";
    struct Case {
        const char* what;
        QString card;
        QString path;
        QByteArray firstLine; // empty: nothing sent
        QString box;
    };
    // Card numbers are padded to three digits: 10 becomes 010, 7 becomes 007 and 011 stays.
    // CARRIER.Bin is never created, yet its box names the file type, so the extension is judged
    // before the file is looked for.
    const QList<Case> cases = {
        {"card 10", "10", good, ":INST:NSEL 010", kSuccessBox},
        {"card 011", "011", good, ":INST:NSEL 011", kSuccessBox},
        {"card 7", "7", good, ":INST:NSEL 007", kSuccessBox},
        {"Bin is no file type", "1", dir.filePath("CARRIER.Bin"), "", "Invalid File type."},
        {"missing file", "1", dir.filePath("NONE.H86"), "", kErrorBox},
        {"a bad line", "1", WriteFile(dir, "BAD.H86", Join(bad)), "", kErrorBox},
        {"under four lines", "1", WriteFile(dir, "SHORT.H86", Join(HexLines(3))), "", kErrorBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KyvQuil driver;
        Open(driver, false);
        driver.SetTXRXLOG(false);
        // Drops whatever opening the driver sent, so that the first line received belongs to the
        // download.
        instrument.ClearReceived();
        ui::TestResponder::Instance().Clear();
        AnswerBoxes(1);
        EXPECT_EQ(driver.DownLoadFirmWare(c.card, c.path), c.box == kSuccessBox);
        if (c.firstLine.isEmpty()) {
            EXPECT_TRUE(instrument.Received().isEmpty());
        } else {
            ASSERT_FALSE(instrument.Received().isEmpty());
            EXPECT_EQ(instrument.Received().first(), c.firstLine);
        }
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_TRUE(Shown().at(0).prompt.startsWith(c.box)) << Shown().at(0).prompt.toStdString();
        EXPECT_EQ(DownloadWindowShown(), nullptr);
        EXPECT_FALSE(LogOn(driver));
    }
}

TEST_F(QuilDownloadGpib, AFailedSelectionIsAnErrorInBothForms)
{
    const QString path = WriteFile(dir, "CARD.H86", Join(HexLines(5)));
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "old2DownLoadFirmWare" : "DownLoadFirmWare");
        KyvQuil driver;
        Open(driver, false);
        // The selection itself has no reply; the silence shows only when the driver asks for
        // errors afterwards.
        instrument.SetSilent(true); // the error query after the selection fails
        ui::TestResponder::Instance().Clear();
        AnswerBoxes(1);
        const bool result = old ? driver.old2DownLoadFirmWare("1", path) : driver.DownLoadFirmWare("1", path);
        EXPECT_FALSE(result);
        ASSERT_FALSE(Shown().isEmpty());
        EXPECT_EQ(Shown().last().prompt.left(kErrorBox.size()), kErrorBox);
        // The next pass opens a new driver on the same instrument, which must answer again by
        // then.
        instrument.SetSilent(false);
    }
}

// Each case gives the file, the record whose acknowledgement is wrong (0 for none) and the bytes
// the instrument should hold afterwards. With a failure at record 2 it holds 7 + 32 bytes: the
// refused record has arrived, but no later one is sent.
TEST_F(QuilDownloadGpib, CarrierDownloadRecordByRecord)
{
    struct Case {
        const char* what;
        QByteArray file;
        int failAt;
        bool ok;
        QByteArray loaded;
    };
    // Dropping 3 bytes removes exactly the type-255 record, two bytes of overhead and one of
    // payload.
    const QByteArray noEnd = CarrierBytes().left(CarrierBytes().size() - 3);
    const QList<Case> cases = {
        {"whole file, nothing after type 255", CarrierBytes() + Record(7, "ab"), 0, true, CarrierBytes()},
        {"no type-255 record", noEnd, 0, true, noEnd},
        {"a record cut short", CarrierBytes().left(9), 0, false, ""},
        {"a wrong acknowledgement", CarrierBytes(), 2, false, CarrierBytes().left(7 + 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WriteFile(dir, "CARRIER.BIN", c.file);
        // An earlier case may have left the simulator in its loader, so it is taken out before the
        // next driver opens.
        instrument.LeaveLoader();
        instrument.SetRecordFailure(c.failAt, "X");
        KyvQuil driver;
        Open(driver, true);
        instrument.ClearReceived();
        Mark();
        ui::TestResponder::Instance().Clear();
        AnswerBoxes(1);
        const qint64 start = clock.clock().NowMilliseconds();
        EXPECT_EQ(driver.DownLoadFirmWare("1", path), c.ok);
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown().at(0).prompt.startsWith(kSuccessBox), c.ok);
        // The cut file holds the 7-byte first record and 2 bytes of the second. Even the complete
        // record is held back, so the record lengths are checked before :FLASH goes out.
        if (c.loaded.isEmpty()) {
            EXPECT_TRUE(Traffic().isEmpty()) << "nothing is sent for a file cut short";
            continue;
        }
        // The command carries its own CR LF and the GPIB transport adds another.
        EXPECT_TRUE(Traffic().startsWith(":FLASH\r\n\r\n"));
        EXPECT_GE(clock.clock().NowMilliseconds() - start, 10100);
        EXPECT_EQ(instrument.Loaded(), c.loaded);
        EXPECT_TRUE(instrument.AfterEnd().isEmpty());
        // Error checking stays off after a carrier download, while a card download leaves it on.
        EXPECT_FALSE(driver.AutoCheckForErrors()) << ":FLASH goes without error checking";
        EXPECT_TRUE(driver.DownloadingFirmware());
    }
    instrument.SetRecordFailure(0, "");
}

TEST_F(QuilDownloadGpib, VersionReaders)
{
    KyvQuil driver;
    Open(driver, false);
    QString boot, firmware;
    bool newFile = true;
    struct Case {
        QString card;
        QString boot;
        QString firmware;
    };
    const QList<Case> cases = {
        {"001", "1.20", "1.31"}, {"010", "No Firmware", "No Firmware"}, {"007", "kept", "kept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.toStdString());
        // Both strings are refilled for each card, so that "kept" proves the reader didn't touch
        // them, as for card 007.
        boot = firmware = QStringLiteral("kept");
        driver.DownloadReadArbFlashVersionNum(c.card, boot, firmware, newFile);
        EXPECT_EQ(boot, c.boot);
        EXPECT_EQ(firmware, c.firmware);
    }
    EXPECT_EQ(driver.DownloadReadCarrierVersionNum(boot, firmware, newFile), QString());
    EXPECT_EQ(boot, QStringLiteral("2.10"));
    EXPECT_EQ(firmware, QStringLiteral("3.05"));
    EXPECT_TRUE(newFile);
    // With the name in lower case the carrier reader gives N/A and clears the flag.
    instrument.SetIdentity("Kyv,ctrruxo 4,V 2.10,V 3.05");
    driver.DownloadReadCarrierVersionNum(boot, firmware, newFile);
    EXPECT_EQ(boot, QStringLiteral("N/A"));
    EXPECT_FALSE(newFile);
    driver.DownloadReadArbFlashVersionNum("001", boot, firmware, newFile);
    // The token counts in any case here, but the card label is not in the
    // reply: the fields are cut from its start.
    EXPECT_EQ(boot, QStringLiteral("rruxo 4"));

    QList<QByteArray> versioned = HexLines(3);
    versioned[0] = ":020000040000EC";
    // The call to left(0) adds nothing. The data pairs 31 30 32 41 are the ASCII codes of 1, 0, 2
    // and A, which is the version expected below.
    versioned[1] = ":04000000" + QByteArray("3130324").toHex().left(0) + "31303241" + "00";
    const QString withVersion = WriteFile(dir, "V.H86", Join(versioned));
    EXPECT_EQ(driver.DownloadReadArbFileVersionNum(withVersion, newFile), QStringLiteral("102A"));
    EXPECT_TRUE(newFile);
    QList<QByteArray> lower = versioned;
    // Only the letter case of the first line differs from the file above. The carrier file reader
    // answers 1.00 and clears the flag.
    lower[0] = ":020000040000ec";
    const QString lowerPath = WriteFile(dir, "L.H86", Join(lower));
    EXPECT_EQ(driver.DownloadReadCarrierFileVersionNum(lowerPath, newFile), QStringLiteral("1.00"));
    EXPECT_FALSE(newFile);
}

// ------------------------------------------------------------------ carrier over a serial link

class QuilDownloadSerial : public PtyBench<sim::SimKyvQuil> {
protected:
    void SetUp() override
    {
        PtyBench<sim::SimKyvQuil>::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
    sim::SimKyvQuil& generator = instrument;
};

TEST_F(QuilDownloadSerial, CarrierRecordsEqualTheFile)
{
    // The 10 s erase wait takes no time; each reply keeps its real timeout.
    testsupport::SkipWaitsClock skipping;
    testsupport::ScopedClock scoped(skipping);
    const QString path = WriteFile(dir, "CARRIER.BIN", CarrierBytes());
    KyvQuil driver;
    // The baud rate is set before QuickInitialise, which opens the link.
    driver.setBaudrate(QStringLiteral("9600"));
    driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("7"), false, false);
    ASSERT_TRUE(driver.InstrumentFound());
    AnswerBoxes(1);
    EXPECT_TRUE(driver.DownLoadFirmWare("1", path));
    // Byte equality matters most here, as the file contains XON, XOFF and CR.
    EXPECT_EQ(generator.Loaded(), CarrierBytes());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).prompt, kSuccessBox);
    // The serial transport sends ":FLASH" CR LF and its own CR.
    EXPECT_TRUE(generator.RawInput().contains(":FLASH\r\n\r"));
}
