/*
 * Opens and closes the link to an AC source, sends raw lines and translates the replies of its
 * error queue. DoInitialise has to run first, as it sets up the transport, the link number and the
 * line terminator that later traffic uses. After a command, DoCheckForInstrumentError asks for the
 * error and hands the reply to TranslateInstrumentErrorCode, which shows a box, emits StopTheTest
 * or returns a code.
 */
#include "driverlib/acsource/ACSRC.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "driverlib/transport/VisaTxRX.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QString kLabel = QStringLiteral("AC Source");

void ShowSourceError(const QString& text)
{
    ui::MsgBox(text, ui::vbCritical | ui::vbOKOnly, QStringLiteral("AC Source Error"));
}

} // namespace

ACSRC::ACSRC(QObject* parent)
    : DriverFrame(Traits{kLabel, 1, {QStringLiteral("AC SOURCE"), QStringLiteral("SOURCE"),
                                     QStringLiteral("KYVULVI")}},
                  true, true, parent)
{
}

// ---------------------------------------------------------------- frame

void ACSRC::DoInitialise()
{
    StoreResult(CallTransport(QStringLiteral("VisaInit")));
    linkIndex_ = 1;
    lineTerminator_ = QStringLiteral("\n");
    // Provisional: once the link has been opened, this is replaced by whether the error code is 0.
    setInstrumentFound(true);
    if (CommsType() != QLatin1String("IEEE")) {
        SetSerialParameters(Baudrate_, Parity_, StopBits_, DataBits_);
        QVariantList args{linkIndex_, 2}; // RTS/CTS handshaking
        CallTransport(QStringLiteral("VISASetRS232Handshaking"), args);
    }
    OpenLink(1);
    CheckTheVisaError(true, true, GetPortNumber(VISAInstrumentName()));
    setInstrumentFound(VisaErrorCode() == 0);
    SetReadTimeout(3000);
    CheckTheVisaError(true, false, QString());
    ReadMeasureCurrentTimeout();
}

void ACSRC::ReadMeasureCurrentTimeout()
{
    const QString text = GetIniString(QStringLiteral("SOURCES.INI"), QStringLiteral("GENERAL"),
                                      QStringLiteral("MEASURE_CURRENT_TIMEOUT"));
    double value = numtext::RoundHalfEven(numtext::Val(text));
    // Clamped while still a double, because converting a double outside the range of int is
    // undefined behaviour.
    value = std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    // A text without a leading number gives 0 and so the default of 1000 ms. "0.4" also rounds to
    // 0 and gets 1000, whereas "2500" is kept.
    measureCurrentTimeout_ = value == 0 ? 1000 : static_cast<int>(value);
}

QVariant ACSRC::DoCloseComms()
{
    // Back to local operation first, so the front panel works again.
    SendLine(QStringLiteral(":SYST:LOC"));
    QVariantList args{linkIndex_};
    const auto closed = CallTransport(QStringLiteral("VISAInstrumentClose"), args);
    // The link number is taken back from the argument list only when the call succeeded; otherwise
    // the old one stays.
    if (closed)
        linkIndex_ = args.value(0);
    StoreResult(closed);
    StoreResult(CallTransport(QStringLiteral("VisaClose")));
    emit ReflectCommsState(2);
    setInstrumentFound(false);
    return QVariant();
}

void ACSRC::Send(const QString& sString)
{
    SendLine(sString);
    CheckTheVisaError(false, false, QString());
}

// ---------------------------------------------------------------- errors

QVariant ACSRC::DoCheckForInstrumentError(bool bEcho)
{
    QVariant result;
    if (AutoCheckForErrors()) {
        // Taken before the error query goes out, so that NoteRefusal receives the command being
        // checked together with its reply.
        const QString checked = LastLineSent();
        const QString reply = AskErrorAfterLastLine(QStringLiteral(":SYST:ERR?") + Terminator());
        NoteRefusal(checked, reply);
        // Without bEcho the reply is not translated, so there is no box and no stop request, and
        // the result stays an invalid QVariant.
        if (bEcho && !reply.isEmpty())
            result = TranslateInstrumentErrorCode(reply);
    }
    CheckTheVisaError(false, bEcho, QString());
    return result;
}

int ACSRC::TranslateInstrumentErrorCode(const QString& reply)
{
    // Four characters are enough for a sign and three digits: "-113,..." gives -113. With a
    // shorter code, Val stops at the comma, so "2,..." gives 2.
    const int code = static_cast<int>(numtext::Val(reply.left(4)));
    switch (code) {
    case 2:
        ShowSourceError(QStringLiteral("Error No 2. Current Limit fault"));
        emit StopTheTest(QStringLiteral("AC Source Error No 2. Current Limit fault"));
        return 0;
    case 3:
        ShowSourceError(QStringLiteral("Error No 3. Temperature Fault"));
        return 0;
    case 4:
        ShowSourceError(QStringLiteral("Error No 4. External Sync. error"));
        return 0;
    // Stops the test without a box, unlike code 2, which does both.
    case -113:
        emit StopTheTest(QStringLiteral("AC Source Error No -113. Undefined Header Error"));
        return 0;
    case -100:
    case -200:
    case -300:
    case -310:
        return code;
    // Folded into -300, so the caller sees one code for both.
    case -360:
        return -300;
    default:
        // Codes that are not listed come back as 0, the same as a reply that reports no error.
        return 0;
    }
}
