#pragma once

#include "driverlib/scopes/ScopeDriver.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Automation class Trelix32.CLeCroy: a LeCroy oscilloscope. Its read-out
// asks channel 1 for its point count, its values as text, its vertical gain
// and its sampling interval with the inspect queries. It also carries two
// read-out variants that take a file name, the older Tektronix-layout
// splitter and a character translation through a table.
class CLeCroy : public ScopeDriver {
    Q_OBJECT

public:
    explicit CLeCroy(QObject* parent = nullptr);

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
    // Outputs: sStop (the point count), sReturnData, fXdivisor, fYdivisor,
    // dYOffset (0). The channel, type, width and start are not used.
    Q_INVOKABLE QVariant QuickGetWaveform(const QString& sChannel, const QString& sDatatype, const QString& sWidth,
                                          const QString& sStart, QString& sStop, QStringList& sReturnData,
                                          double& fXdivisor, double& fYdivisor, QString& sFormat, double& dYOffset);
    // As QuickGetWaveform, but stores no value: sStop "0".
    Q_INVOKABLE QVariant GetFileWaveform(const QString& sfilename, const QString& sStart, QString& sStop,
                                         QStringList& sReturnData, double& fXdivisor, double& fYdivisor,
                                         QString& sFormat, double& dYOffset);
    Q_INVOKABLE QString Translate(QString InText, const QString& xlatTable);
    Q_INVOKABLE QVariant GetVoltsPerDivValue(QString& sValue);
    Q_INVOKABLE void OLDProcessTheData(QString& sReturn, QStringList& sValues, double& fXdivisor,
                                       double& fYdivisor);
    Q_INVOKABLE void ProcessTheData(QString& sReturn, qint32 lNumberofPoints, QStringList& sValues,
                                    double& fXdivisor, double& fYdivisor, QString& sDataformat, double& dYOffset);
    Q_INVOKABLE void ProcessFileData(const QString& sfilename, QString& sReturn, qint32 lNumberofPoints,
                                     QStringList& sValues, double& fXdivisor, double& fYdivisor,
                                     QString& sDataformat);

private:
    // The values query with the expected point count, its check, the
    // split and the check after it; the result is the text the split left.
    QVariant ReadValues(QString& reply, qint32 n, QStringList& sReturnData, double& fXdivisor, double& fYdivisor,
                        QString& sFormat, double& dYOffset);
    // The values and the gain: what the read-out and the file variant
    // share. The gain and scale queries answer into one reply text.
    void SplitValuesAndGain(QString& sReturn, qint32 n, QStringList& sValues, double& fYdivisor,
                            QString& scaleReply);
    // The scale text of an inspect query ("NAME : text") as a number.
    double InspectScale(const QString& query, QString& scaleReply);
};
