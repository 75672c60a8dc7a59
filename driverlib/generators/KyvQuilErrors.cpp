/*
 * Turns an error reply from the instrument into a result code, with message boxes and stop
 * requests for the errors that need them. TranslateInstrumentErrorCode looks for known texts
 * first, then at the number before the first comma, and hands -310 replies to
 * ErrTranslateSYSTEMErrors to be explained from a table. A result of 0 does not mean that there
 * was no error: a DUT failure, -360 and unlisted codes return it too.
 */
#include "driverlib/generators/KyvQuil.h"

#include "common/NumberText.h"
#include "driverlib/transport/VisaTxRX.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString kLibraryTitle = QStringLiteral("Trelix32");
const QString kResetAdvice = QStringLiteral("A hardware reset (Power Off & On) is required.");

struct SystemError {
    const char* token;
    const char* heading;
    const char* description;
    bool reset;
};

// Searched in this order: the first token found anywhere in the reply wins.
const SystemError kSystemErrors[] = {
    {"306", "Error 306 : Interlock Open", "Please check the Interlock.", false},
    {"301", "Error 301 : Invalid Module ID", "The Instrument ID is invalid.", false},
    {"302", "Error 302 : No Module Found", "No module has been detected in the system.", false},
    {"303", "Error 303 : Output Voltage is overlimit", "The output Voltage has exceeded the specified limits.", false},
    {"304", "Error 304 : Output Current is overlimit", "The output current has exceeded the specified limits.", false},
    {"305", "Error 305 : DUT Failure Error", "A DUT failure error has been detected.", false},
    {"307", "Error 307 : DCS Overcurrent", "A DCSSefa overcurrent error has been detected.", true},
    {"308", "Error 308 : DCS OverVoltage", "A DCSSefa overvoltage error has been detected.", true},
    {"309", "Error 309 : DCS OverTemperature", "A DCSSefa overtemperature error has been detected.", true},
    {"311", "Error 310 : PA OverTemperature", "An AMPTibo overtemperature error has been detected.", true},
};

} // namespace

qint16 KyvQuil::TranslateInstrumentErrorCode(const QString& reply)
{
    const QString s = ExtractTheString(reply);
    const QString upper = s.toUpper();
    if (upper.contains(QLatin1String("NO ERROR")))
        return 0;
    // Tested before the number, so a -310 reply carrying this text only raises a comment and never
    // reaches the table.
    if (upper.contains(QLatin1String("DUT FAILURE"))) {
        RaiseSendBackComment(QStringLiteral("DUT Fail : "));
        return 0;
    }
    // A first field that is not a number reads as 0, as every number the
    // drivers take from a reply does.
    const int comma = s.indexOf(QLatin1Char(','));
    const double code = numtext::Val(comma < 0 ? s : s.left(comma));
    if (code == 0)
        return 0;
    if (code == -101)
        return -100;
    if (code == -102)
        return -200;
    if (code == -113)
        return -300;
    if (code == -310) {
        ErrTranslateSYSTEMErrors(s);
        return -310;
    }
    if (code == -360)
        return 0;
    RaiseSetFocusBack();
    ui::MsgBox(s, ui::vbOKOnly, kLibraryTitle);
    // An unlisted code stops the test after its box, except for a "NO ACK" reply, after which the
    // test goes on.
    if (!s.contains(QLatin1String("NO ACK")))
        RaiseStopTheTest(s);
    return 0;
}

void KyvQuil::ErrTranslateSYSTEMErrors(const QString& sText)
{
    const QString cr = QStringLiteral("\r");
    // Starts as the raw reply, so an error with no row in the table is still shown. The stop
    // request below gets the raw reply in either case.
    QString text = sText;
    for (const SystemError& row : kSystemErrors) {
        if (!sText.contains(QLatin1String(row.token)))
            continue;
        text = QString::fromLatin1(row.heading) + cr + cr + QString::fromLatin1(row.description);
        if (row.reset)
            text += cr + kResetAdvice;
        break;
    }
    ui::MsgBox(text, ui::vbCritical | ui::vbOKOnly, QStringLiteral("Stelvar System Error"));
    RaiseStopTheTest(sText);
}
