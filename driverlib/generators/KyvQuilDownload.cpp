/*
 * Sends firmware files to the instrument and reads version numbers, either out of a firmware file
 * or out of the *IDN? reply. Download picks the path by the end of the file name: text lines go to
 * one ARB card, binary records go byte by byte to the carrier board. Both paths read the file
 * whole before sending and finish through DownloadErrorDisplay, which tells the user the outcome,
 * closes the download window and turns a result code into the returned bool. The oldForm flag runs
 * through both paths and changes how errors, waits and replies are handled.
 */
#include "driverlib/generators/KyvQuil.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/generators/DownloadWindows.h"
#include "driverlib/generators/FirmwareRecords.h"
#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/LibTexts.h"
#include "platform/automation/Automation.h"
#include "platform/gpib/Ni488.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

namespace {

using downloadwindows::DownloadWindow;

// A one-character card argument gets "00" before it, a two-character one "0".
QString CardCode(const QString& sArbCardID)
{
    if (sArbCardID.size() == 1)
        return QStringLiteral("00") + sArbCardID;
    if (sArbCardID.size() == 2)
        return QStringLiteral("0") + sArbCardID;
    // An empty ID, or one of three or more characters, passes unchanged: "1" gives "001", "10"
    // gives "010", "011" stays as it is.
    return sArbCardID;
}

// The codes are the card numbers 1 to 4 written in binary, so "011" is ARB 3. The label is the
// text StripTheVersions searches for in the *IDN? reply.
QString CardLabel(const QString& code)
{
    if (code == QLatin1String("001"))
        return QStringLiteral("ARB 1");
    if (code == QLatin1String("010"))
        return QStringLiteral("ARB 2");
    if (code == QLatin1String("011"))
        return QStringLiteral("ARB 3");
    if (code == QLatin1String("100"))
        return QStringLiteral("ARB 4");
    return QString();
}

void Caption(const QString& text)
{
    DownloadWindow().Label1()->setText(text);
}

// The repaint draws at once. The download loops hold the thread, so a change left to the event
// loop would show late.
void Percent(int percent)
{
    DownloadWindow().SetFloodPercent(percent);
    DownloadWindow().SSPPercentBar()->repaint();
}

// The version of an ".H86" file: four hexadecimal pairs in characters 10 to
// 17 of its second line when its first line ends with "EC", else "1.00".
QString HexFileVersion(const QString& path, bool& bNewFile)
{
    QFile file;
    if (!firmware::OpenFirmwareFile(path, file))
        throw VbError(53);
    QString first = QString::fromLatin1(file.readLine());
    // Line endings are cut first, since readLine keeps them and the "EC" test must see the last
    // real character.
    while (first.endsWith(QLatin1Char('\n')) || first.endsWith(QLatin1Char('\r')))
        first.chop(1);
    if (!first.endsWith(QLatin1String("EC"))) {
        bNewFile = false;
        return QStringLiteral("1.00");
    }
    bNewFile = true;
    // Index 9 is where the data of an Intel HEX record begins, after the colon, length, address
    // and type. The data "312E3032" gives the version "1.02".
    const QString second = QString::fromLatin1(file.readLine()).mid(9, 8);
    QString version;
    // A short or missing second line is no error: it gives a shorter or empty version while
    // bNewFile stays true. An odd last character is dropped.
    for (int i = 0; i + 1 < second.size(); i += 2) {
        bool ok = false;
        const int code = second.mid(i, 2).toInt(&ok, 16);
        if (!ok)
            throw VbError(13);
        version += QChar(code);
    }
    return version;
}

// Download puts this value back when it finishes. The switch counts as off when no value could be
// read.
bool LogSwitch(QObject* transport)
{
    bool on = false;
    SkipOnError([&] {
        on = automation::CallByName(transport, QStringLiteral("TxRXlogStatus"), automation::CallType::Get).toBool();
    });
    return on;
}

} // namespace

// ---------------------------------------------------------------- entry points

bool KyvQuil::DownLoadFirmWare(const QString& sArbCardID, const QString& sfilename)
{
    return Download(sArbCardID, sfilename, false);
}

bool KyvQuil::old2DownLoadFirmWare(const QString& sArbCardID, const QString& sfilename)
{
    return Download(sArbCardID, sfilename, true);
}

bool KyvQuil::Download(const QString& sArbCardID, const QString& sfilename, bool oldForm)
{
    // The card ID is checked before the window or log is touched, because it becomes part of the
    // :INST:NSEL line. The file name is only used to open the file.
    RefuseUnsafeText({sArbCardID});
    return Guard([&] {
        // Must be read before the next line turns the log on, or the old state would be lost.
        const bool logWas = LogSwitch(mVisa());
        SetTXRXLOG(true);
        setDownloadingFirmware(true);
        const QString code = CardCode(sArbCardID);
        auto& window = DownloadWindow();
        window.show();
        Percent(0);
        Caption(QStringLiteral("Firmware Download"));
        window.repaint();

        const QString type = sfilename.right(3);
        bool result = false;
        // The last three characters must be wholly upper or wholly lower case; an ending such as
        // "Bin" lands in the invalid type branch.
        if (type == QLatin1String("H86") || type == QLatin1String("h86")) {
            result = DownloadCard(code, sfilename, oldForm);
        } else if (type == QLatin1String("BIN") || type == QLatin1String("bin")) {
            result = DownloadCarrier(sfilename, oldForm);
        } else {
            // The other two branches close the window in DownloadErrorDisplay; this one never gets
            // there and has to do it itself.
            downloadwindows::UnloadDownloadWindow();
            ui::MsgBox(QStringLiteral("Invalid File type."), ui::vbExclamation, QStringLiteral("File Open Error"));
        }
        SetTXRXLOG(logWas);
        return result;
    });
}

// ---------------------------------------------------------------- ARB card

bool KyvQuil::DownloadCard(const QString& code, const QString& sfilename, bool oldForm)
{
    // The file is read and checked whole first: a missing or short file, or
    // a line that is not an Intel HEX record, sends nothing.
    const std::optional<QStringList> lines = firmware::ReadHexFile(sfilename, 4);
    if (!lines)
        return DownloadErrorDisplay(1);
    // In the old form an error does not end the download: the remaining lines still go out. The
    // flag remembers it, so that the result does not rest on what VisaErrorCode holds after the
    // last line.
    bool failed = false;
    Send(QStringLiteral(":INST:NSEL ") + code, true);
    if (VisaErrorCode() != 0) {
        if (!oldForm)
            return DownloadErrorDisplay(1);
        failed = true;
    }
    FirmwareDelete();
    Caption(QStringLiteral("Erasing Flash"));
    ProcessEvents();
    // The wait stands between the delete and the first load line to give the flash time to erase.
    DoWait(5000, false);
    Caption(QStringLiteral("Starting Download"));
    const qint64 length = QFileInfo(sfilename).size();
    Caption(QStringLiteral("Download in Progress"));
    const QString head = QStringLiteral(":MMEM:LOAD ");
    for (int i = 0; i < 4; ++i)
        Send(head + lines->at(i), i != 0);
    qint64 count = 0;
    int previous = 0;
    // With exactly four lines in the file this loop does not run, and the check after it is the
    // only one made on those lines.
    for (int i = 4; i < lines->size(); ++i) {
        ProcessEvents();
        const QString& line = lines->at(i);
        // The 2 stands for the line's CR LF. The first four lines are not counted, so 100 lines of
        // 45 bytes end at 4320 of 4500, or 96 percent. The cap at 100 covers files whose line
        // endings are shorter than two bytes.
        count += line.size() + 2;
        const int percent = std::min(100, static_cast<int>(numtext::RoundHalfEven(count * 100.0 / length)));
        Send(head + line, percent != previous);
        previous = percent;
        if (VisaErrorCode() != 0) {
            if (!oldForm)
                return DownloadErrorDisplay(1);
            failed = true;
        }
        Percent(percent);
    }
    // The earlier form reported success whatever the card said; a failed
    // selection or line is an error there too.
    if (failed || VisaErrorCode() != 0)
        return DownloadErrorDisplay(1);
    return DownloadErrorDisplay(0);
}

void KyvQuil::FirmwareDelete()
{
    ExchangeLine(QStringLiteral(":MMEM:DEL"));
    DriverSkeleton::CheckTheVisaError(false, false, QString());
}

// ---------------------------------------------------------------- carrier board

bool KyvQuil::DownloadCarrier(const QString& sfilename, bool oldForm)
{
    // Read whole first: a missing file or a record cut short sends nothing.
    const std::optional<firmware::RecordFile> file = firmware::ReadRecordFile(sfilename);
    if (!file)
        return DownloadErrorDisplay(1);
    if (!oldForm) {
        if (CommsType() == QLatin1String("IEEE") || GpibTransportHeld()) {
            gpib::SendIFC(0);
            // ibsta holds the status of the latest NI-488 call, so it must be tested before
            // anything else uses the bus.
            if (gpib::ibsta() & gpib::ERR) {
                ui::MsgBox(QStringLiteral("Error sending IFC."), ui::vbOKOnly, QStringLiteral("Trelix32"));
                return DownloadErrorDisplay(1);
            }
        } else {
            Initialise();
        }
        Send(QStringLiteral(":FLASH\r\n"), false);
    } else {
        Send(QStringLiteral(":FLASH"), true);
    }
    Caption(QStringLiteral("Erasing Flash"));
    if (!oldForm)
        ProcessEvents();
    DoWait(10000, false);
    Caption(QStringLiteral("Starting Download"));
    if (!oldForm)
        ProcessEvents();
    DoWait(100, false);
    Caption(QStringLiteral("Download in Progress"));
    if (!oldForm)
        ProcessEvents();

    // Each record is sent one byte per call, then one reply is read before the next record starts.
    for (int r = 0; r < file->records.size(); ++r) {
        const QByteArray& record = file->records.at(r);
        if (!oldForm)
            ProcessEvents();
        for (const char byte : record) {
            // The cast keeps byte 0xF0 as character 240; where char is signed, it would otherwise
            // be extended to a different character.
            const QString one(QChar(static_cast<unsigned char>(byte)));
            if (oldForm) {
                Send(one, false);
                continue;
            }
            QVariantList args{one, VISAInstrumentName(), QVariant(static_cast<int>(LinkHandle()))};
            const auto sent = CallTransport(QStringLiteral("VISAQuilCarrierDownload"), args);
            // Only a nonzero return value stops the download; a call that gives no value is let
            // through.
            if (sent && sent->toInt() != 0)
                return DownloadErrorDisplay(1);
        }
        // endPositions runs parallel to records: a record ending at byte 512 of 2048 shows 25
        // percent.
        Percent(static_cast<int>(
            numtext::RoundHalfEven(static_cast<double>(file->endPositions.at(r)) * 100 / file->size)));
        // Starts as a space so that a reply slot the transport leaves alone fails the carriage
        // return test below.
        QString ack = QStringLiteral(" ");
        // The old form reads once after each record but does not look at the answer, and it goes
        // through all records without stopping at a 255.
        if (oldForm) {
            QVariantList args{QVariant(static_cast<int>(LinkHandle())), ack, QVariant(static_cast<int>(LinkHandle()))};
            CallTransport(QStringLiteral("VISARead"), args);
            continue;
        }
        QVariantList args{VISAInstrumentName(), ack, QVariant(static_cast<int>(LinkHandle()))};
        const auto read = CallTransport(QStringLiteral("VISAQuilRead"), args);
        if (read && read->toInt() != 0)
            return DownloadErrorDisplay(1);
        // The list holds a copy of ack, so the reply has to be fetched from the second argument
        // after the call.
        ack = args.value(1).toString();
        // A record starting with 255 is the last one. The test comes after its bytes are sent and
        // its reply read, but before the reply is judged, so this record needs no carriage return
        // in answer.
        if (static_cast<unsigned char>(record.at(0)) == 255)
            break;
        if (ack.isEmpty() || ack.at(0) != QLatin1Char('\r'))
            return DownloadErrorDisplay(1);
    }
    return DownloadErrorDisplay(0);
}

// ---------------------------------------------------------------- boxes

bool KyvQuil::DownloadErrorDisplay(int nResult)
{
    RaiseSetFocusBack();
    bool result = false;
    if (nResult == 0) {
        ui::MsgBox(LoadLibString(632) + QStringLiteral("\n\n") + LoadLibString(630), ui::vbInformation,
                   LoadLibString(139));
        result = true;
    } else if (nResult == 1) {
        const QStringList lines = {
            QStringLiteral("KYVQUIL Download Error Occured"),
            QString(),
            QStringLiteral("An error occured while downloading the firmware."),
            QStringLiteral("Please ensure the following..."),
            QStringLiteral(" 1. The Instrument is connected and powered on."),
            QStringLiteral(" 2. The comms cables (IEEE only) are connected."),
            QStringLiteral(" 3. The Quil Communictions setup is set to IEEE and the correct address is selected"),
            QStringLiteral("If all these are ok then please try downloading again."),
            QString(),
            QStringLiteral("If problem persists please contact your local support office for further information"),
        };
        ui::MsgBox(lines.join(QLatin1Char('\r')) + QLatin1Char('\r'), ui::vbCritical, LoadLibString(139));
    }
    downloadwindows::UnloadDownloadWindow();
    return result;
}

// ---------------------------------------------------------------- versions and raw access

QString KyvQuil::DownloadReadArbFileVersionNum(const QString& sfilename, bool& bNewFile)
{
    return HexFileVersion(sfilename, bNewFile);
}

QString KyvQuil::DownloadReadCarrierFileVersionNum(const QString& sfilename, bool& bNewFile)
{
    return HexFileVersion(sfilename, bNewFile);
}

void KyvQuil::StripTheVersions(const QString& sReply, const QString& sFind, QString& sBootCode,
                               QString& sFirmwareVersion)
{
    QString rest = sReply;
    const int at = sReply.indexOf(sFind);
    // GetParameter is given a position counted from 1: a label found at index 12 gives 13, a
    // missing one gives 0.
    qint16 position = static_cast<qint16>(at < 0 ? 0 : at + 1);
    // This call takes the field holding the label itself and drops it. The next two rely on
    // position having moved on, and give the boot code and then the firmware version.
    GetParameter(rest, position, QStringLiteral(","));
    const auto version = [](const QString& field) {
        // The first two characters of a field are cut off, so a field of two or fewer gives an
        // empty version.
        return field.contains(QLatin1String("VARB")) ? QStringLiteral("No Firmware") : field.mid(2);
    };
    sBootCode = version(GetParameter(rest, position, QStringLiteral(",")));
    sFirmwareVersion = version(GetParameter(rest, position, QStringLiteral(",")));
}

// Returns the raw reply, with the versions by reference. When the reply names CTRRUXO, bNewFile
// keeps the caller's value, so set it beforehand. sCard needs the three-digit form: "1" has no
// label, and the versions then keep what they held.
QString KyvQuil::DownloadReadArbFlashVersionNum(const QString& sCard, QString& sBootCode, QString& sFirmwareVersion,
                                                bool& bNewFile)
{
    return Guard([&] {
        const QString reply = ExchangeLine(QStringLiteral("*IDN?"));
        if (reply.toUpper().contains(QLatin1String("CTRRUXO"))) {
            const QString label = CardLabel(sCard);
            if (!label.isEmpty())
                StripTheVersions(reply, label, sBootCode, sFirmwareVersion);
        } else if (reply.isEmpty()) {
            sBootCode.clear();
            sFirmwareVersion.clear();
            bNewFile = false;
        } else {
            sBootCode = QStringLiteral("1.00");
            sFirmwareVersion = QStringLiteral("1.00");
            bNewFile = false;
        }
        return reply;
    });
}

// The returned string is empty in all three branches; the results are in the reference arguments.
// Unlike the card version, this one sets bNewFile to true for a CTRRUXO reply.
QString KyvQuil::DownloadReadCarrierVersionNum(QString& sBootCode, QString& sFirmwareVersion, bool& bNewFile)
{
    return Guard([&] {
        const QString reply = ExchangeLine(QStringLiteral("*IDN?"));
        if (reply.contains(QLatin1String("CTRRUXO"))) {
            bNewFile = true;
            StripTheVersions(reply, QStringLiteral("CTRRUXO"), sBootCode, sFirmwareVersion);
        } else if (reply.isEmpty()) {
            sBootCode.clear();
            sFirmwareVersion.clear();
            bNewFile = false;
        } else {
            sBootCode = QStringLiteral("N/A");
            sFirmwareVersion = QStringLiteral("N/A");
            bNewFile = false;
        }
        return QString();
    });
}

bool KyvQuil::DownloadSendVisaMessage(const QByteArray& sMsg, QString& sMsgReceived)
{
    return Guard([&] { return DownloadMessage(QStringLiteral("VISADownload"), sMsg, sMsgReceived, false); });
}

QVariant KyvQuil::SendRaw(qint16 ud, qint16 addr, const QString& sCommand, qint16 term)
{
    return Guard([&] {
        // Latin-1 gives one byte per character, so the size passed on is the true byte count.
        const QByteArray bytes = sCommand.toLatin1();
        gpib::Send(ud, addr, bytes, static_cast<qint32>(bytes.size()), term);
        DriverSkeleton::CheckTheVisaError(false, false, QString());
        return QVariant();
    });
}
