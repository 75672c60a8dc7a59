/*
 * Sends a firmware file to the instrument record by record, after asking the user.
 * DownLoadFirmWare and its old form both lead into Download, which reads the file, gets consent,
 * moves a serial link to the loader's line settings, sends %DOWNLOAD and then the records in order
 * until one fails or the abort flag is set. The flash version is asked for over the ordinary line,
 * so that step has to stay ahead of the switch. A line that was switched is put back once the
 * sending is over.
 */
#include "driverlib/generators/KyvPexa.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/generators/DownloadWindows.h"
#include "driverlib/generators/FirmwareRecords.h"
#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/LibTexts.h"
#include "driverlib/transport/frmCommsControl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownName.h"

#include <QProgressBar>
#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The loader's fixed line: no handshaking, 9600 baud, no parity, 8 data
// bits, 2 stop bits, DTR off, one character per read.
struct PortState {
    // The fields hold the line as it was before the switch; the loader's own values are literals
    // in SwitchToLoaderLine.
    int handshaking = 0;
    QString settings;
    bool dtrEnable = false;
    int inputLen = 0;
};

platform::serial::SerialPortControl& Control1()
{
    return frmCommsControl::Instance().comRS232(1);
}

PortState SwitchToLoaderLine()
{
    auto& port = Control1();
    // Read before anything is changed and outside SkipOnError, so an error here leaves the port as
    // it was.
    PortState saved{port.Handshaking(), port.Settings(), port.DTREnable(), port.InputLen()};
    SkipOnError([&] {
        if (port.PortOpen())
            port.SetPortOpen(false);
    });
    // Each step has its own SkipOnError, so a setting the port refuses does not keep the later
    // ones, above all the reopening, from being tried.
    SkipOnError([&] { port.SetHandshaking(0); });
    SkipOnError([&] { port.SetSettings(QStringLiteral("9600,N,8,2")); });
    SkipOnError([&] { port.SetDTREnable(false); });
    SkipOnError([&] { port.SetInputLen(1); });
    SkipOnError([&] { port.SetPortOpen(true); });
    return saved;
}

void RestoreLine(const PortState& saved)
{
    auto& port = Control1();
    SkipOnError([&] {
        if (port.PortOpen())
            port.SetPortOpen(false);
    });
    SkipOnError([&] { port.SetHandshaking(saved.handshaking); });
    SkipOnError([&] { port.SetSettings(saved.settings); });
    SkipOnError([&] { port.SetDTREnable(saved.dtrEnable); });
    SkipOnError([&] { port.SetInputLen(saved.inputLen); });
    // PortState does not record whether the port was open, so opening it is tried in either case.
    SkipOnError([&] { port.SetPortOpen(true); });
}

void ShowPercent(int percent)
{
    auto& window = downloadwindows::DownloadWindow();
    window.SetFloodPercent(percent);
    // repaint() draws at once, where update() would wait for the event loop to turn.
    window.SSPPercentBar()->repaint();
}

} // namespace

// ---------------------------------------------------------------- entry points

bool KyvPexa::DownLoadFirmWare(const QString& sBinFile)
{
    // The flag picks the sender for the records and, on a serial link, also the way %DOWNLOAD is
    // sent.
    return Download(sBinFile, false);
}

bool KyvPexa::oldDownLoadFirmWare(const QString& sBinFile)
{
    return Download(sBinFile, true);
}

// Superseded; kept so that old clients still find it.
bool KyvPexa::originalOLDDownLoadFirmWare(const QString&)
{
    return false;
}

bool KyvPexa::oldDownloadSendVisaMessage(const QByteArray&, QString&)
{
    return false;
}

// ---------------------------------------------------------------- the download

bool KyvPexa::Download(const QString& sBinFile, bool oldForm)
{
    return Guard([&] {
        // Cleared first, so that an abort left over from an earlier download does not stop this
        // one at its first record.
        trelix32::bAbortDownload = false;
        // The whole file is read first: a missing, unreadable or short file
        // ends here, before anything is switched or sent.
        const std::optional<firmware::RecordFile> file = firmware::ReadRecordFile(sBinFile);
        if (!file) {
            DownloadErrorDisplay(1, sBinFile);
            return false;
        }
        // Asks the instrument for its version over the ordinary line, so it must come before
        // SwitchToLoaderLine. A refusal returns with no cursor, log or port setting to put back.
        if (!DownloadCheckFirmwareVersion(sBinFile))
            return false;

        downloadwindows::ShowHourglass();
        SetTXRXLOG(false);
        bool result = false;
        const bool gpib = VISAInstrumentName().contains(QLatin1String("GPIB"));
        std::optional<PortState> saved;
        QString reply;
        bool accepted = false;
        // GPIB opens this way in both forms, though its records still follow oldForm below; a
        // serial link comes here only for the old form.
        if (gpib || oldForm) {
            if (!gpib) {
                setLinkHandle(1);
                saved = SwitchToLoaderLine();
            }
            SkipOnError([&] {
                reply = Exchange(QStringLiteral("%DOWNLOAD") + kCrLf);
                QVariantList args{QVariant(static_cast<int>(LinkHandle())), 6, reply};
                const auto got = CallTransport(QStringLiteral("ReadByte"), args);
                accepted = got && got->toBool();
            });
        } else {
            setLinkHandle(1);
            saved = SwitchToLoaderLine();
            SkipOnError([&] { accepted = DownloadSendVisaMessage(QByteArray("%DOWNLOAD\r\n"), reply); });
        }

        if (accepted) {
            auto& window = downloadwindows::DownloadWindow();
            window.show();
            ShowPercent(0);
            window.repaint();
            bool sent = true;
            for (int i = 0; i < file->records.size(); ++i) {
                if (trelix32::bAbortDownload) {
                    sent = false;
                    break;
                }
                const QByteArray& record = file->records.at(i);
                // Starts as false for each record, so an error skipped by SkipOnError counts as a
                // failed send and ends the loop.
                bool ok = false;
                SkipOnError([&] {
                    // fromLatin1 maps each byte to the character with the same code, 0x8F to
                    // U+008F, so no byte of a record is lost in the QString.
                    ok = oldForm ? DownloadSend(QString::fromLatin1(record), reply)
                                 : DownloadSendVisaMessage(record, reply);
                });
                if (!ok) {
                    downloadwindows::UnloadDownloadWindow();
                    sent = false;
                    break;
                }
                // Progress follows the position in the file, not the record count: a record that
                // ends at 250 in a file of size 1000 shows 25.
                ShowPercent(static_cast<int>(
                    numtext::RoundHalfEven(static_cast<double>(file->endPositions.at(i)) * 100 / file->size)));
                if (oldForm)
                    downloadwindows::DownloadWindow().repaint();
                // Pending events are handled here, so an abort is noticed at the top of the next
                // pass. One that arrives after the last record no longer changes the result.
                ProcessEvents();
            }
            if (sent) {
                DownloadErrorDisplay(0, QString());
                result = true;
                downloadwindows::UnloadDownloadWindow();
            }
        }

        // On GPIB saved is empty, because the serial port was not switched.
        if (saved)
            RestoreLine(*saved);
        downloadwindows::ShowArrow();
        // The log is on after a download, whatever it was before.
        SetTXRXLOG(true);
        ProcessEvents();
        return result;
    });
}

bool KyvPexa::DownloadSendVisaMessage(const QByteArray& sMsg, QString& sMsgReceived)
{
    return Guard([&] { return DownloadMessage(QStringLiteral("VISADownload"), sMsg, sMsgReceived, true); });
}

bool KyvPexa::DownloadSend(const QString& sMsg, QString& sMsgReceived)
{
    return Guard([&] { return DownloadMessage(QStringLiteral("VISADownloadNew"), sMsg, sMsgReceived, false); });
}

// ---------------------------------------------------------------- versions and boxes

QString KyvPexa::DownloadReadFileVersionNum(const QString& sBinFile)
{
    const std::optional<firmware::RecordFile> file = firmware::ReadRecordFile(sBinFile);
    if (!file)
        return QString();
    // first() needs at least one record, so this relies on ReadRecordFile giving no file rather
    // than an empty one.
    return firmware::ShownVersion(firmware::VersionLabel(file->records.first()));
}

QString KyvPexa::DownloadReadFlashVersionNum()
{
    return Guard([&] {
        QString rest = ExchangeLine(QStringLiteral("*IDN?"));
        if (rest.contains(QLatin1String("Firmware not loaded")))
            return QStringLiteral("No firmware");
        // Drops up to three leading fields: "A,B,C,1.75" leaves "1.75". With fewer commas the last
        // field stays, so "A,B" leaves "B".
        for (int i = 0; i < 3; ++i) {
            const int comma = rest.indexOf(QLatin1Char(','));
            if (comma >= 0)
                rest = rest.mid(comma + 1);
        }
        if (rest.isEmpty())
            return rest;
        if (rest.endsWith(QLatin1Char('\r')))
            rest.chop(1);
        // Matches anywhere in the remaining text, and the fixed label replaces all of it.
        if (rest.contains(QLatin1String("1.75 Beta 39")))
            return QStringLiteral("1.75 KEBU 3902");
        return rest;
    });
}

bool KyvPexa::DownloadCheckFirmwareVersion(const QString& sBinFile)
{
    const QString lf = QStringLiteral("\n");
    const QString fileLabel = DownloadReadFileVersionNum(sBinFile);
    const QString shownFile = ui::ShownName(sBinFile);
    // A known version gets a full stop, "1.75" being shown as "1.75."; an empty one is replaced by
    // library text 136, here and for the flash version below.
    QString text = LoadLibString(134) + shownFile + LoadLibString(135)
        + (fileLabel.isEmpty() ? LoadLibString(136) : fileLabel + QStringLiteral(".")) + lf;
    const QString flashLabel = DownloadReadFlashVersionNum();
    text += LoadLibString(137) + (flashLabel.isEmpty() ? LoadLibString(136) : flashLabel + QStringLiteral("."))
        + lf;
    text += LoadLibString(138) + shownFile + QStringLiteral("?");
    return ui::MsgBox(text, ui::vbOKCancel | ui::vbQuestion, LoadLibString(139), ui::FullNames({sBinFile})) == ui::vbOK;
}

void KyvPexa::DownloadErrorDisplay(int nResult, const QString& sText)
{
    // Only 0 and 1 show a box. For 1 the number shown is 31, and sText, the file name in
    // Download's call, follows it; for 0 sText is ignored.
    if (nResult == 0) {
        ui::MsgBox(LoadLibString(632) + QStringLiteral("\n\n") + LoadLibString(630), ui::vbInformation,
                   LoadLibString(139));
    } else if (nResult == 1) {
        ui::MsgBox(LoadLibString(2) + numtext::SignedText(nResult + 30) + QStringLiteral(" : ") + sText
                       + LoadLibString(631),
                   ui::vbCritical, LoadLibString(139));
    }
}
