/*
 * Turns transport error types and the current GPIB status into message boxes. ProcessTheRS232Error
 * passes everything to ErrCommunicationErrors, while ProcessTheIEEEError passes on only the
 * download types 20 to 22 and otherwise builds its text from ibsta and iberr through
 * ComposeIEEEErrorText. Most wording comes from the numbered library texts, but the GPIB advice is
 * written out in RowFor. RegisterGPIBGlobals stands apart from the reports and keeps its outcome
 * in two flags that last for the life of the process.
 */
#include "driverlib/transport/TransportErrors.h"

#include "common/VbError.h"
#include "driverlib/transport/LibTexts.h"
#include "platform/gpib/Ni488.h"
#include "platform/serial/SerialPortControl.h"
#include "platform/ui/Dialogs.h"

#include <QStringList>

namespace {

const QString CR = QStringLiteral("\r");
const QString LF = QStringLiteral("\n");
const QString CRLF = QStringLiteral("\r\n");

bool globalsRegistered = false;
bool missingDriverShown = false;

QString T(int id)
{
    return LoadLibString(id);
}

// Common start of the numbered messages: type 5 gives text 2 followed by " 5 : ".
QString ErrorNo(int type)
{
    return T(2) + QLatin1Char(' ') + QString::number(type) + QStringLiteral(" : ");
}

QString CheckList()
{
    return T(4) + LF + T(5) + LF + T(6);
}

// Shared frame of types 20 to 22, which differ only in the reason; the reason brings its own inner
// line ends.
QString DownloadText(int type, const QString& instrument, const QString& reason)
{
    return ErrorNo(type) + instrument + CRLF + CRLF + T(24) + LF + reason + CRLF;
}

// For type 5 the instrument argument is also searched for a marker, in any letter case, and the
// marker picks the message. The firmware marker is tested first and wins if both are present.
QString IdentityText(const QString& instrument, const QString& extra)
{
    const QString upper = instrument.toUpper();
    if (upper.contains(QLatin1String("FIRMWARE NOT LOADED")))
        return T(29) + extra + CR + CR + T(30) + CR + T(31) + extra + CR;
    if (upper.contains(QLatin1String("ZEROCROSS")))
        return ErrorNo(5) + T(32) + CR + CR + T(33) + CR + T(34) + CR + T(35) + CR;
    return ErrorNo(5) + T(36) + CR + CR + T(37) + CR + T(38) + instrument + QLatin1Char('.') + CR + T(39)
        + extra;
}

// How the advice of an iberr row stands to the status lines.
enum class Layout { Before, BeforeOneLineEnd, Replaces, StatusOnly };

// One iberr value's entry. With Layout::Replaces the first advice string is the heading and the
// rest are lines below it; the two Before layouts join all strings without a break.
struct GpibRow {
    QString mnemonic;
    Layout layout;
    QStringList advice;
};

// Maps iberr to its mnemonic and advice. The instrument name is used by the EBUS row alone.
GpibRow RowFor(int iberr, const QString& instrument)
{
    const QString check = QStringLiteral(" Please check the following :");
    switch (iberr) {
    case 0:
        return {QStringLiteral("EDVR"), Layout::Replaces,
                {QStringLiteral(" Windows Error"), check,
                 QStringLiteral(" 1. Your GPIB software is installed correctly."),
                 QStringLiteral(" 2. Run the GPIB diagnostics to ensure your card is setup and configured correctly.")}};
    case 1:
        return {QStringLiteral("ECIC"), Layout::Before, {QStringLiteral(" Function requires GPIB board to be CIC")}};
    case 2:
        return {QStringLiteral("ENOL"), Layout::Replaces,
                {QStringLiteral(" No Listeners on the GPIB"), check,
                 QStringLiteral(" 1. The Instrument address is set to 1."),
                 QStringLiteral(" 2. Check your cable connections and make sure at least"),
                 QStringLiteral("    two-thirds of your instruments are powered on.")}};
    case 3:
        return {QStringLiteral("EADR"), Layout::Before, {QStringLiteral(" GPIB board not addressed")}};
    case 4:
        return {QStringLiteral("EARG"), Layout::Before, {QStringLiteral(" Invalid argument to function call")}};
    case 5:
        return {QStringLiteral("ESAC"), Layout::Before,
                {QStringLiteral(" GPIB board not System Controller as required")}};
    case 6:
        return {QStringLiteral("EABO"), Layout::Before, {QStringLiteral(" I/O operation aborted")}};
    case 7:
        return {QStringLiteral("ENEB"), Layout::Before, {QStringLiteral(" Non existent GPIB board")}};
    case 8:
        return {QStringLiteral("EDMA"), Layout::Before, {QStringLiteral(" DMA error")}};
    case 10:
        return {QStringLiteral("EOIP"), Layout::Before, {QStringLiteral(" Asynchronous I/O in progress")}};
    case 11:
        return {QStringLiteral("ECAP"), Layout::Before, {QStringLiteral(" No Capability for operation")}};
    case 12:
        return {QStringLiteral("EFSO"), Layout::BeforeOneLineEnd, {QStringLiteral(" File system Error")}};
    case 14:
        return {QStringLiteral("EBUS"), Layout::Replaces,
                {instrument + QStringLiteral(" GPIB bus error"), check,
                 QStringLiteral(" 1. The Instrument is operating correctly "),
                 QStringLiteral(" 2. Check for loose or faulty cabling or several powered-off instruments on the GPIB")}};
    case 15:
        return {QStringLiteral("ESTB"), Layout::Before,
                {QStringLiteral(" Serial poll status  byte queue overflow")}};
    case 16:
        return {QStringLiteral("ESRQ"), Layout::Before, {QStringLiteral(" SRQ stuck in ON position")}};
    case 20:
        return {QStringLiteral("ETAB"), Layout::Before, {QStringLiteral(" Table problem")}};
    default:
        // 9, 13, 17-19, and any number beyond the table: status lines with
        // an empty mnemonic.
        return {QString(), Layout::StatusOnly, {}};
    }
}

} // namespace

QString ComposeIEEEErrorText(const QString& instrument)
{
    const int status = gpib::ibsta();
    // The null string means "no GPIB error"; ProcessTheIEEEError tests for it with isNull and then
    // shows nothing.
    if (!(status & gpib::ERR))
        return QString();
    const int error = gpib::iberr();
    const GpibRow row = RowFor(error, instrument);
    // The mask keeps the low 16 bits, so a negative status still prints four hex digits. Status
    // 0x8100 with iberr 6 gives "ibsta = &H8100" and "iberr = 6 <EABO>", each after a CR.
    const QString statusLines = CR + QStringLiteral("ibsta = &H")
        + QStringLiteral("%1").arg(status & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper() + CR
        + QStringLiteral("iberr = ") + QString::number(error) + QStringLiteral(" <") + row.mnemonic
        + QStringLiteral(">");
    switch (row.layout) {
    case Layout::Before:
        // The status lines open with a CR of their own, so this CR leaves a blank line between
        // advice and status.
        return row.advice.join(QString()) + CR + statusLines + CR + CR;
    case Layout::BeforeOneLineEnd:
        return row.advice.join(QString()) + CR + statusLines + CR;
    case Layout::Replaces: {
        QString text = row.advice.first() + CR + CR;
        for (qsizetype i = 1; i < row.advice.size(); ++i) {
            text += row.advice.at(i);
            // Each advice line ends in a CR except the last one of the EDVR row (iberr 0).
            if (!(error == 0 && i == row.advice.size() - 1))
                text += CR;
        }
        return text;
    }
    case Layout::StatusOnly:
        return statusLines;
    }
    return statusLines;
}

void ProcessTheIEEEError(const QVariant& errorType, const QString& instrument, bool echo, const QString& extra)
{
    const int type = errorType.toInt();
    // The download types are handed on before echo is looked at, so they show a box even when echo
    // is false.
    if (type == 20 || type == 21 || type == 22) {
        ErrCommunicationErrors(errorType, instrument, extra);
        return;
    }
    const QString text = ComposeIEEEErrorText(instrument);
    // With echo off a GPIB error is dropped here without a trace; the caller gets no result either
    // way.
    if (text.isNull() || !echo)
        return;
    ui::MsgBox(text, ui::vbCritical | ui::vbOKOnly, T(40));
}

void ProcessTheRS232Error(const QVariant& errorType, const QString& instrument, bool echo, const QString& extra)
{
    Q_UNUSED(echo);
    ErrCommunicationErrors(errorType, instrument, extra);
}

void ErrCommunicationErrors(const QVariant& errorType, const QString& instrument, const QString& extra)
{
    // A variant that does not convert to an integer gives 0, which has no case below and so shows
    // nothing.
    const int type = errorType.toInt();
    QString text;
    // Types 1, 2, 3 and 20 to 22 keep this warning icon; 4, 5 and 10 change it to information.
    int icon = ui::vbExclamation;
    switch (type) {
    case 1:
        // The sentence names the instrument it could not reach.
        text = ErrorNo(type) + instrument + CRLF + CRLF + T(3) + instrument + QLatin1Char('.') + CRLF + CheckList() + CRLF;
        break;
    case 2:
        text = ErrorNo(type) + instrument + QLatin1Char(' ') + T(1) + LF + LF + T(7) + LF + CheckList();
        break;
    case 3: {
        text = ErrorNo(type) + instrument + QLatin1Char(' ') + T(8) + LF + LF + T(9) + LF + T(10) + extra + T(11)
            + LF + T(12) + extra + T(13) + LF + T(14) + LF;
        // The port's device, where it was named and what the system said.
        bool isPort = false;
        // Only an extra that is a whole number, such as "3", counts as a port. "COM3" fails the
        // conversion, and the message goes out without the system's reason.
        const int port = extra.trimmed().toInt(&isPort);
        const QString failure = isPort ? platform::serial::SerialPortControl::OpenFailure(port) : QString();
        if (!failure.isEmpty())
            text += LF + failure + LF;
        break;
    }
    case 10:
        icon = ui::vbInformation;
        text = T(15) + LF + LF + T(16) + LF + T(17) + instrument + T(18) + LF;
        break;
    case 4:
        icon = ui::vbInformation;
        text = T(19) + LF + LF + T(3) + instrument + T(20) + QLatin1Char('.') + CRLF + T(21) + extra + T(22) + LF
            + T(23) + CR;
        break;
    case 5:
        icon = ui::vbInformation;
        text = IdentityText(instrument, extra);
        break;
    case 20:
        text = DownloadText(type, instrument, T(25) + LF + T(26) + LF);
        break;
    case 21:
        text = DownloadText(type, instrument, T(27) + LF);
        break;
    case 22:
        text = DownloadText(type, instrument, T(28));
        break;
    default:
        // Returns instead of breaking out, since the code after the switch would open a box with
        // an empty text.
        return;
    }
    ui::MsgBox(text, ui::vbOKOnly | icon, T(1));
}

// Acts on the registration result: 0 is taken as done, 1 leads to a fresh registration, and other
// values become a GPIB error status. A missing driver arrives as a VbError instead and is reported
// in a box.
void RegisterGPIBGlobals()
{
    try {
        const int result = gpib::RegisterGpibGlobalsForThread();
        if (result == 0) {
            globalsRegistered = true;
        } else if (result == 1) {
            // Result 1 drops the registration and makes it anew, so that it belongs to this call.
            gpib::UnregisterGpibGlobalsForThread();
            gpib::RegisterGpibGlobalsForThread();
            globalsRegistered = true;
        } else {
            if (result == 2 || result == 3)
                gpib::UnregisterGpibGlobalsForThread();
            // No box is shown here; the failure is left as a status with ERR and EDVR set, the
            // form in which the GPIB report reads its errors.
            gpib::SetStatus(gpib::ERR, gpib::EDVR, static_cast<qint32>(0xDEAD37F0u));
        }
    } catch (const VbError& error) {
        // Only error 48 is reported, and only once until ResetGPIBGlobalsRegistration; other
        // VbError numbers end the call quietly.
        if (error.Number() != 48 || missingDriverShown)
            return;
        // Set before the box opens, so a call that comes in while the box is up does not open a
        // second one.
        missingDriverShown = true;
        const QString description = error.Description().isEmpty() ? VbErrorText(48) : error.Description();
        ui::MsgBox(T(41) + CR + description, ui::vbOKOnly, QStringLiteral("Trelix32"));
    }
}

bool GPIBGlobalsRegistered()
{
    return globalsRegistered;
}

// Clears only the two flags; it does not unregister anything with the GPIB driver.
void ResetGPIBGlobalsRegistration()
{
    globalsRegistered = false;
    missingDriverShown = false;
}

// Code 0 yields a present value of 0, which is not the same as no value, so callers must test
// whether the optional is filled. For example -113 gives -300, and -114 gives nullopt.
std::optional<qint16> KnownInstrumentErrorCode(double code)
{
    struct Known {
        double code;
        qint16 translated;
    };
    static constexpr Known known[] = {{0, 0}, {-101, -100}, {-102, -200}, {-113, -300}, {-110, -310}};
    for (const Known& k : known) {
        // Exact comparison of doubles works because the table holds small whole numbers; -101.5
        // matches nothing.
        if (code == k.code)
            return k.translated;
    }
    return std::nullopt;
}
