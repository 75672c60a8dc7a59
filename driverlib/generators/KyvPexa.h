/*
 * Declares the generator driver as a Qt object that can be used by name: commands are invokable
 * methods and settings are properties. Reading most of the instrument properties sends a query,
 * since no value is cached here, and writing one sends a command at once. Members that the base
 * class already provides are declared again as thin forwards, so that they belong to this class's
 * own invokable interface. The private helpers carry the common path of exchange and checks; text
 * replies come back as the return value or through a reference argument.
 */
#pragma once

#include "driverlib/generators/DriverSkeleton.h"

// The older power-quality generator (Trelix32.KyvPexa), over GPIB or the
// XON/XOFF serial transport on serial control 1. One command line per
// member, followed by the error-queue query (150 ms after the command,
// while automatic checking is on) and the link check.
//
// Caller text that goes into a typed command is checked first: CR, LF, NUL
// or ";" fails with error 5 and nothing is sent. Send, Send488, CommandSend
// and DiagnoseSend stay raw.
class KyvPexa : public DriverSkeleton {
    Q_OBJECT
    Q_PROPERTY(QObject* mVisa READ mVisa WRITE setmVisa)
    Q_PROPERTY(QString StopBits READ StopBits WRITE setStopBits)
    Q_PROPERTY(QString CommsType READ CommsType WRITE setCommsType)
    Q_PROPERTY(QString VISAInstrumentName READ VISAInstrumentName WRITE setVISAInstrumentName)
    Q_PROPERTY(bool AutoCheckForErrors READ AutoCheckForErrors WRITE setAutoCheckForErrors)
    Q_PROPERTY(QString Baudrate READ Baudrate WRITE setBaudrate)
    Q_PROPERTY(QString Manufacturer READ Manufacturer WRITE setManufacturer)
    Q_PROPERTY(bool InstrumentFound READ InstrumentFound WRITE setInstrumentFound)
    Q_PROPERTY(QString Instrumentname READ Instrumentname WRITE setInstrumentname)
    Q_PROPERTY(QVariant VisaError READ VisaError WRITE setVisaError)
    Q_PROPERTY(QString DataBits READ DataBits WRITE setDataBits)
    Q_PROPERTY(QString InstrumentSerialNumber READ InstrumentSerialNumber WRITE setInstrumentSerialNumber)
    Q_PROPERTY(QString FirmwareVersion READ FirmwareVersion WRITE setFirmwareVersion)
    Q_PROPERTY(QString Parity READ Parity WRITE setParity)
    Q_PROPERTY(QString Voltage READ Voltage WRITE setVoltage)
    Q_PROPERTY(QString RiseTime READ RiseTime WRITE setRiseTime)
    Q_PROPERTY(QString Polarity READ Polarity WRITE setPolarity)
    Q_PROPERTY(QString PulseWidth READ PulseWidth WRITE setPulseWidth)
    Q_PROPERTY(QString RepetitionRate READ RepetitionRate WRITE setRepetitionRate)
    Q_PROPERTY(QString BurstFrequency READ BurstFrequency WRITE setBurstFrequency)
    Q_PROPERTY(QString CurrentLimtFullScale READ CurrentLimtFullScale WRITE setCurrentLimtFullScale)
    Q_PROPERTY(QString CurrentLimtAmplitudeScale READ CurrentLimtAmplitudeScale WRITE setCurrentLimtAmplitudeScale)
    Q_PROPERTY(bool DownloadingFirmware READ DownloadingFirmware WRITE setDownloadingFirmware)
    Q_PROPERTY(QString CurrLimMode READ CurrLimMode WRITE setCurrLimMode)
    Q_PROPERTY(QString ResYorn READ ResYorn WRITE setResYorn)
    Q_PROPERTY(QString CurrLim READ CurrLim WRITE setCurrLim)
    Q_PROPERTY(QString VoltSenseMode READ VoltSenseMode WRITE setVoltSenseMode)
    Q_PROPERTY(QString VoltWavSel READ VoltWavSel WRITE setVoltWavSel)
    Q_PROPERTY(QString VoltClampMode READ VoltClampMode WRITE setVoltClampMode)
    Q_PROPERTY(QString VoltClampLevel READ VoltClampLevel WRITE setVoltClampLevel)
    Q_PROPERTY(QString CalibrateMode READ WriteOnly WRITE setCalibrateMode)
    Q_PROPERTY(QString CalibrateState READ WriteOnly WRITE setCalibrateState)
    Q_PROPERTY(QString CalibrateData READ WriteOnly WRITE setCalibrateData)

public:
    // Q_INVOKABLE on the constructor lets QMetaObject::newInstance create the driver at run time.
    // As usual in Qt, a non-null parent owns the object.
    Q_INVOKABLE explicit KyvPexa(QObject* parent = nullptr);

    // ---- members in the order of the class's interface
    Q_INVOKABLE QVariant Send(const QString& sCommand);
    // The IEEE-488.2 exchange, after which the link is opened again.
    Q_INVOKABLE QVariant Send488(const QString& sCommand);
    Q_INVOKABLE QVariant QuickInitialise(const QString& sCommstype, const QString& nAddress, bool bAutoErrorCheck,
                                         bool bTxRxlogging)
    {
        // The DriverSkeleton:: prefix is essential in this and the other forwards: this member
        // hides the base member of the same name, and a plain call would call itself without end.
        return DriverSkeleton::QuickInitialise(sCommstype, nAddress, bAutoErrorCheck, bTxRxlogging);
    }
    Q_INVOKABLE void SetTXRXLOG(bool bStatus) { DriverSkeleton::SetTXRXLOG(bStatus); }
    // nValue does not affect the result; it is there for the callers' signature. The member clears
    // the status, identifies the instrument and reads the error queue twice.
    Q_INVOKABLE QString NAME(int nValue);
    Q_INVOKABLE QVariant CheckForInstrumentError(bool bEcho) { return DriverSkeleton::CheckForInstrumentError(bEcho); }
    Q_INVOKABLE bool CheckForTheCorrectInstrument() { return DriverSkeleton::CheckForTheCorrectInstrument(); }
    // Qt's meta-object lists a method with three default arguments under four signatures, so
    // callers by name may leave arguments out from the right. Removing a default removes such a
    // signature.
    Q_INVOKABLE QVariant oldCheckTheVisaError(bool bIgnorePreviousVisaError = false, bool bEcho = false,
                                              const QString& sExtraString = QString())
    {
        return DriverSkeleton::oldCheckTheVisaError(bIgnorePreviousVisaError, bEcho, sExtraString);
    }
    Q_INVOKABLE QVariant CheckTheVisaError(bool bIgnorePreviousVisaError = false, bool bEcho = false,
                                           const QString& sExtraString = QString())
    {
        return DriverSkeleton::CheckTheVisaError(bIgnorePreviousVisaError, bEcho, sExtraString);
    }
    Q_INVOKABLE QVariant CloseComms() { return DriverSkeleton::CloseComms(); }
    Q_INVOKABLE void CloseTXRXLOG() { DriverSkeleton::CloseTXRXLOG(); }
    Q_INVOKABLE QVariant Initialise() { return DriverSkeleton::Initialise(); }
    Q_INVOKABLE QString InstrumentIdentify();
    // Can block much longer than other queries, because it raises the link's timeout for its
    // duration.
    Q_INVOKABLE QString SystemStatus();
    // An empty sString makes this a query; only then does the result hold the generator's answer.
    Q_INVOKABLE QVariant SelectInstrument(const QString& sString);
    Q_INVOKABLE QVariant LoadInstrumentDefinitions();
    Q_INVOKABLE void BatterySwitch(const QString& sState);
    Q_INVOKABLE void BatterySwitchMode(const QString& sState);
    Q_INVOKABLE void BatterySwitchONDelay(const QString& sState);
    // Has no argument for the kind of link, unlike TestCommunications below, and accepts fewer
    // identification tokens.
    Q_INVOKABLE QVariant OLDTestCommunications(const QString& sVISATestInstrumentName, const QString& sTestBaudrate,
                                               const QString& sTestDatabits, const QString& sTestStopbits,
                                               const QString& sTestParity);
    Q_INVOKABLE QVariant TestCommunications(const QString& sVISATestInstrumentName, const QString& sTestBaudrate,
                                            const QString& sTestDatabits, const QString& sTestStopbits,
                                            const QString& sTestParity, const QString& stestCommsType)
    {
        // All six texts must stay in this order: they have the same type, so the compiler would
        // not notice two that were swapped.
        return DriverSkeleton::TestCommunications(sVISATestInstrumentName, sTestBaudrate, sTestDatabits,
                                                  sTestStopbits, sTestParity, stestCommsType);
    }
    // sParameter is searched for known words in any case, such as "Voltage" or "Pulse Width"; it
    // need not match exactly.
    Q_INVOKABLE void ParameterMode(const QString& sParameter, const QString& sMode);
    // In the ramp members sMode carries the start, stop, step or time value and not a mode. It is
    // sent as typed, without a change of case.
    Q_INVOKABLE void ParameterRampStart(const QString& sParameter, const QString& sMode);
    Q_INVOKABLE void ParameterRampStop(const QString& sParameter, const QString& sMode);
    Q_INVOKABLE void ParameterRampStep(const QString& sParameter, const QString& sMode);
    Q_INVOKABLE void ParameterRampDwellTime(const QString& sParameter, const QString& sMode);
    Q_INVOKABLE void ParameterRampDelayTime(const QString& sParameter, const QString& sMode);
    // The getters and setters without Q_INVOKABLE are reached by name only through their
    // Q_PROPERTY lines, so a changed name or type has to be changed there too. Code that merely
    // lists and reads the properties causes traffic on the link.
    QString Voltage();
    void setVoltage(const QString& value);
    QString RiseTime();
    // Returns an empty string without any exchange.
    QString Polarity();
    QString PulseWidth();
    QString RepetitionRate();
    void setRiseTime(const QString& value);
    // Takes "POSITIVE" and "NEGATIVE" in any case as well as the generator's own words.
    void setPolarity(const QString& value);
    void setPulseWidth(const QString& value);
    void setRepetitionRate(const QString& value);
    // A value of -1 leaves the generator's count as it is.
    Q_INVOKABLE void TestCount(const QString& sNewValue);
    Q_INVOKABLE void OutputImpedance(const QString& sValue);
    Q_INVOKABLE void Start();
    // Continuous running needs "CONT" in capitals somewhere in sMode; other text starts a normal
    // run.
    Q_INVOKABLE void Start(const QString& sMode);
    // Returns only after a wait and the error check, so the calling thread is held for that time;
    // PauseTest does the same.
    Q_INVOKABLE void StopTest();
    Q_INVOKABLE void PauseTest();
    Q_INVOKABLE void BurstNumberofPulses(const QString& sValue);
    // Despite the name, getter and setter work on the generator's pulse period, and neither
    // converts the value.
    QString BurstFrequency();
    void setBurstFrequency(const QString& value);
    QString CurrentLimtFullScale();
    QString CurrentLimtAmplitudeScale();
    void setCurrentLimtFullScale(const QString& value);
    void setCurrentLimtAmplitudeScale(const QString& value);
    // ---- firmware download
    // Shows both versions, asks, switches the generator to its loader and
    // sends the ".BIN" file record by record; True when all of it went.
    Q_INVOKABLE bool DownLoadFirmWare(const QString& sBinFile);
    Q_INVOKABLE bool originalOLDDownLoadFirmWare(const QString& sBinFile);
    Q_INVOKABLE bool oldDownLoadFirmWare(const QString& sBinFile);
    Q_INVOKABLE QString DownloadReadFileVersionNum(const QString& sBinFile);
    Q_INVOKABLE QString DownloadReadFlashVersionNum();
    // Takes bytes where DownloadSend takes text: a QByteArray holds zero bytes and values above
    // 127 unchanged, as binary records need.
    Q_INVOKABLE bool DownloadSendVisaMessage(const QByteArray& sMsg, QString& sMsgReceived);
    Q_INVOKABLE bool DownloadSend(const QString& sMsg, QString& sMsgReceived);
    Q_INVOKABLE bool oldDownloadSendVisaMessage(const QByteArray& sMsg, QString& sMsgReceived);
    QString CurrLimMode();
    void setCurrLimMode(const QString& value);
    QString ResYorn();
    void setResYorn(const QString& value);
    QString CurrLim();
    void setCurrLim(const QString& value);
    QString VoltSenseMode();
    void setVoltSenseMode(const QString& value);
    // A "?" in sParam makes this a query and leaves sList unsent; otherwise sList is sent as the
    // new list and must pass the text check.
    Q_INVOKABLE QString List(const QString& sParam, const QString& sList);
    QString VoltWavSel();
    void setVoltWavSel(const QString& value);
    // May read back differently from what was written, since the setter reduces its value to CLAMP
    // or NOCLAMP.
    QString VoltClampMode();
    void setVoltClampMode(const QString& value);
    QString VoltClampLevel();
    void setVoltClampLevel(const QString& value);
    // The three calibration setters have no getter; a read by property name fails with error 438.
    void setCalibrateMode(const QString& value);
    void setCalibrateState(const QString& value);
    void setCalibrateData(const QString& value);
    // Any line as it stands; the reply in sReturn. No error-queue read.
    Q_INVOKABLE QVariant CommandSend(const QString& sNewValue, QString& sReturn);
    // The diagnostic dialogue of the serial link: the first reply line,
    // further lines, then the generator's XON.
    Q_INVOKABLE QVariant DiagnoseSend(const QString& sNewValue, QString& sReturn, bool bMultiResponse);
    // Called after DiagnoseSend, once for each further line; dTimeout is passed to the transport
    // as given. It also replaces VisaError with the outcome of this read.
    Q_INVOKABLE QString DiagnoseRead(double dTimeout);
    // Comes last in the dialogue, because it waits for the XON that follows the reply lines.
    Q_INVOKABLE QVariant DiagnoseEnd();

    // A Get of a write-only property.
    [[noreturn]] QString WriteOnly() const;

protected:
    // Turns an error-queue reply into a numeric code. An unknown code is shown to the user, raises
    // a stop of the test and gives 0, so an override must not be called merely to look at a reply.
    qint16 TranslateInstrumentErrorCode(const QString& reply) override;

private:
    // The standard exchange of `command` (with CR LF); returns the reply.
    QString Command(const QString& command);
    // A query member: the line, its reply, the checks.
    QString Query(const QString& line);
    // A setting member: prefix + the checked value.
    void Setting(const QString& prefix, const QString& value);
    bool Download(const QString& sBinFile, bool oldForm);
    void DownloadErrorDisplay(int nResult, const QString& sText);
    bool DownloadCheckFirmwareVersion(const QString& sBinFile);
    // The parameter mode and ramp members: `column` of the node table.
    void ParameterLine(int column, const QString& sParameter, const QString& sValue);
};
