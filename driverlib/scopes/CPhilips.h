#pragma once

#include "driverlib/scopes/ScopeDriver.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Automation class Trelix32.CPhilips. Its identity check accepts the
// generator families' models and "TDS"; its read-out first tells the
// operator that no Philips oscilloscope is available, then reads a waveform
// with the Tektronix commands in one set-up line and the older preamble
// layout, returning single-precision scale factors.
class CPhilips : public ScopeDriver {
    Q_OBJECT

public:
    explicit CPhilips(QObject* parent = nullptr);

    Q_INVOKABLE QString NAME(qint16 nValue);
    Q_INVOKABLE QVariant Send(const QString& sCommand) { return SendMember(sCommand); }
    Q_INVOKABLE bool CheckForTheCorrectInstrument() { return IdentityMember(); }
    Q_INVOKABLE QVariant SetHeader(const QString& sState) { return SetupMember(QStringLiteral("HEADER"), sState); }
    Q_INVOKABLE QVariant CheckForInstrumentError(bool bEcho) { return ErrorMember(bEcho); }
    Q_INVOKABLE QVariant SetDataSource(const QString& sDataSource)
    {
        return SetupMember(QStringLiteral("DATA:SOURCE"), sDataSource);
    }
    Q_INVOKABLE QVariant GetVoltsPerDivision(const QVariant& sDataSource) { return ScaleMember(sDataSource); }
    Q_INVOKABLE QVariant GetVerticalScaleFactor(const QVariant& sDataSource) { return ScaleMember(sDataSource); }
    // Outputs: sReturnData, fXdivisor, fYdivisor; sStop keeps its value.
    Q_INVOKABLE QVariant QuickGetWaveform(const QString& sChannel, const QString& sDatatype, const QString& sWidth,
                                          const QString& sStart, const QString& sStop, QStringList& sReturnData,
                                          float& fXdivisor, float& fYdivisor);
    Q_INVOKABLE QVariant GetVoltsPerDivValue(QString& sValue);
    Q_INVOKABLE void ProcessTheData(QString& sReturn, QStringList& sValues, float& fXdivisor, float& fYdivisor);
};
