#pragma once

#include "driverlib/scopes/ScopeDriver.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Automation class Trelix32.CTektronixTDS620B: a Tektronix TDS oscilloscope.
// Besides the shared link, identity, set-up and scale members it reads out a
// waveform with "WAVF?" and splits the reply into point values and the X
// increment, volts per division, vertical offset and data format.
class CTektronixTDS620B : public ScopeDriver {
    Q_OBJECT

public:
    explicit CTektronixTDS620B(QObject* parent = nullptr);

    Q_INVOKABLE QString NAME(qint16 nValue, bool bEcho = false);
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
    // Outputs: sStop ("150000"), sReturnData, fXdivisor, fYdivisor, sFormat,
    // dYOffset. The result is the reply text the split left.
    Q_INVOKABLE QVariant QuickGetWaveform(const QString& sChannel, const QString& sDatatype, const QString& sWidth,
                                          const QString& sStart, QString& sStop, QStringList& sReturnData,
                                          double& fXdivisor, double& fYdivisor, QString& sFormat, double& dYOffset);
    Q_INVOKABLE QVariant GetVoltsPerDivValue(QString& sValue);
    Q_INVOKABLE void OLDProcessTheData(QString& sReturn, QStringList& sValues, double& fXdivisor,
                                       double& fYdivisor);
    Q_INVOKABLE void ProcessTheData(QString& sReturn, QStringList& sValues, double& fXdivisor, double& fYdivisor,
                                    QString& sDataformat, double& dYOffset);
};
