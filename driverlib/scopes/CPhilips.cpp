/*
 * Reads a waveform with Tektronix commands after telling the operator that no Philips oscilloscope
 * is available. QuickGetWaveform sends the whole set-up in one line, asks for the waveform and
 * gives the reply to ProcessTheData, which uses the base class walk of the older layout.
 */
#include "driverlib/scopes/CPhilips.h"

#include "driverlib/scopes/ScopeScaleText.h"
#include "platform/ui/Dialogs.h"

CPhilips::CPhilips(QObject* parent)
    : ScopeDriver(Maker::Philips, parent)
{
}

QString CPhilips::NAME(qint16 nValue)
{
    Q_UNUSED(nValue);
    return ScopeMember([&] { return PlainIdentity(); });
}

QVariant CPhilips::QuickGetWaveform(const QString& sChannel, const QString& sDatatype, const QString& sWidth,
                                    const QString& sStart, const QString& sStop, QStringList& sReturnData,
                                    float& fXdivisor, float& fYdivisor)
{
    return ScopeMember([&] {
        RefuseUnsafeText({sChannel, sDatatype, sWidth, sStart, sStop});
        // The box only informs; once it is closed the exchanges below go ahead.
        ui::MsgBox(QStringLiteral("No Philips Scope available"), ui::vbOKOnly, QStringLiteral("Trelix32"));
        QString reply;
        ExchangeInto(QStringLiteral("*ESR?;:ALLEV?"), reply);
        ExchangeInto(QStringLiteral("HEAD 1;:VERB 1;:DAT:SOU ") + sChannel + QStringLiteral(";ENC ") + sDatatype
                         + QStringLiteral(";WID ") + sWidth + QStringLiteral(";START ") + sStart
                         + QStringLiteral(";STOP ") + sStop,
                     reply);
        ExchangeInto(QStringLiteral("WAVF?"), reply);
        ProcessTheData(reply, sReturnData, fXdivisor, fYdivisor);
        // Copied after ProcessTheData, so the result is the text left behind the values.
        const QVariant result(reply);
        CheckAfterCommand();
        return result;
    });
}

QVariant CPhilips::GetVoltsPerDivValue(QString& sValue)
{
    return QVariant(TektronixVoltsPerDiv(sValue));
}

void CPhilips::ProcessTheData(QString& sReturn, QStringList& sValues, float& fXdivisor, float& fYdivisor)
{
    ScopeMember([&] {
        // The shared walk writes doubles, while this interface returns single precision. The
        // outputs are set only after the walk, so they keep their values if it throws.
        double x = 0;
        double y = 0;
        WalkOlderLayout(sReturn, sValues, x, y, &TektronixVoltsPerDiv);
        fXdivisor = static_cast<float>(x);
        fYdivisor = static_cast<float>(y);
    });
}
