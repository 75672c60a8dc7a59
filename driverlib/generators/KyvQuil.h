#pragma once

#include "driverlib/generators/DriverSkeleton.h"

// The newer power-quality generator (Trelix32.KyvQuil): a carrier board with
// up to four waveform cards, over GPIB or serial control 2. One command line
// per member; each line is followed by the error-queue query (while
// automatic checking is on) and the link check.
//
// Caller text that goes into a typed command is checked first: CR, LF, NUL
// or ";" fails with error 5 and nothing is sent. Send stays raw.
class KyvQuil : public DriverSkeleton {
    Q_OBJECT
    Q_PROPERTY(QObject* mVisa READ mVisa WRITE setmVisa)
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
    Q_PROPERTY(QString RepetitionRate READ RepetitionRate)
    Q_PROPERTY(QString RiseTime READ WriteOnly WRITE setRiseTime)
    Q_PROPERTY(QString CurrentLimtFullScale READ CurrentLimtFullScale)
    Q_PROPERTY(bool DownloadingFirmware READ DownloadingFirmware WRITE setDownloadingFirmware)
    Q_PROPERTY(QString StopBits READ StopBits WRITE setStopBits)
    Q_PROPERTY(QString CommsType READ CommsType WRITE setCommsType)
    Q_PROPERTY(QString Polarity READ WriteOnly WRITE setPolarity)
    Q_PROPERTY(QString Parity READ Parity WRITE setParity)

public:
    Q_INVOKABLE explicit KyvQuil(QObject* parent = nullptr);

    // ---- members in the order of the class's interface
    // Sends the text with CR LF as it stands; bErrorcheck (default True)
    // stays in AutoCheckForErrors for every later call.
    Q_INVOKABLE QVariant Send(const QString& sCommand);
    Q_INVOKABLE QVariant Send(const QString& sCommand, bool bErrorcheck);
    // NI-488.2 Send past the transport, then the link check.
    Q_INVOKABLE QVariant SendRaw(qint16 ud, qint16 addr, const QString& sCommand, qint16 term);
    Q_INVOKABLE void SetTXRXLOG(bool bStatus) { DriverSkeleton::SetTXRXLOG(bStatus); }
    Q_INVOKABLE QString NAME(int nValue);
    Q_INVOKABLE QString Reset();
    Q_INVOKABLE QVariant CheckForInstrumentError(bool bEcho) { return DriverSkeleton::CheckForInstrumentError(bEcho); }
    Q_INVOKABLE bool CheckForTheCorrectInstrument() { return DriverSkeleton::CheckForTheCorrectInstrument(); }
    Q_INVOKABLE QVariant CheckTheVisaError() { return DriverSkeleton::CheckTheVisaError(); }
    Q_INVOKABLE QVariant CheckTheVisaError(bool bIgnorePreviousVisaError)
    {
        return DriverSkeleton::CheckTheVisaError(bIgnorePreviousVisaError);
    }
    Q_INVOKABLE QVariant CheckTheVisaError(bool bIgnorePreviousVisaError, bool bEcho)
    {
        return DriverSkeleton::CheckTheVisaError(bIgnorePreviousVisaError, bEcho);
    }
    Q_INVOKABLE QVariant CheckTheVisaError(bool bIgnorePreviousVisaError, bool bEcho, const QString& sExtraString)
    {
        return DriverSkeleton::CheckTheVisaError(bIgnorePreviousVisaError, bEcho, sExtraString);
    }
    Q_INVOKABLE QVariant CloseComms() { return DriverSkeleton::CloseComms(); }
    Q_INVOKABLE void CloseTXRXLOG() { DriverSkeleton::CloseTXRXLOG(); }
    // The earlier download: the same start, labels, waits and boxes, the
    // carrier bytes as command lines.
    Q_INVOKABLE bool old2DownLoadFirmWare(const QString& sArbCardID, const QString& sfilename);
    // An ARB card from an ".H86" file, or the carrier board from a ".BIN"
    // file; True when the download succeeded.
    Q_INVOKABLE bool DownLoadFirmWare(const QString& sArbCardID, const QString& sfilename);
    Q_INVOKABLE QVariant Initialise() { return DriverSkeleton::Initialise(); }
    Q_INVOKABLE QString InstrumentIdentify();
    Q_INVOKABLE QString SystemStatus();
    Q_INVOKABLE void TestDuration(const QString& sNewValue);
    Q_INVOKABLE QVariant SelectInstrument(const QString& sString);
    Q_INVOKABLE QVariant LEDFlash(const QString& sString);
    Q_INVOKABLE QVariant LEDOn(const QString& sString);
    Q_INVOKABLE QVariant SelectInstrumentMode(const QString& sString);
    Q_INVOKABLE QVariant SetBypassCapacitor(const QString& sString);
    Q_INVOKABLE QVariant SetAudioTransformer(const QString& sString);
    Q_INVOKABLE QVariant SetDCCalibration(const QString& sString);
    Q_INVOKABLE QVariant SelectPulseType(const QString& sString);
    Q_INVOKABLE QVariant SelectInstrumentNumber(const QString& sString);
    Q_INVOKABLE QVariant SelectInstrumentNumberRun(const QString& sString);
    Q_INVOKABLE QVariant TestCommunications(const QString& sVISATestInstrumentName, const QString& sTestBaudrate,
                                            const QString& sTestDatabits, const QString& sTestStopbits,
                                            const QString& sTestParity, const QString& stestCommsType)
    {
        return DriverSkeleton::TestCommunications(sVISATestInstrumentName, sTestBaudrate, sTestDatabits,
                                                  sTestStopbits, sTestParity, stestCommsType);
    }
    QString RepetitionRate();
    void setRiseTime(const QString& value);
    Q_INVOKABLE void Start();
    Q_INVOKABLE void Start(const QString& sMode);
    Q_INVOKABLE void MultiStart();
    Q_INVOKABLE void MultiStart(const QString& sMode);
    Q_INVOKABLE void MultiStop();
    Q_INVOKABLE void StopTest();
    Q_INVOKABLE void StopTest(const QString& sCommand);
    QString CurrentLimtFullScale();
    Q_INVOKABLE QString DownloadReadArbFileVersionNum(const QString& sfilename, bool& bNewFile);
    Q_INVOKABLE QString DownloadReadCarrierFileVersionNum(const QString& sfilename, bool& bNewFile);
    Q_INVOKABLE QString DownloadReadArbFlashVersionNum(const QString& sCard, QString& sBootCode,
                                                       QString& sFirmwareVersion, bool& bNewFile);
    Q_INVOKABLE QString DownloadReadCarrierVersionNum(QString& sBootCode, QString& sFirmwareVersion, bool& bNewFile);
    Q_INVOKABLE bool DownloadSendVisaMessage(const QByteArray& sMsg, QString& sMsgReceived);
    Q_INVOKABLE QVariant SegmentMode(const QString& sNewValue);
    Q_INVOKABLE QVariant SegmentType(const QString& sNewValue);
    Q_INVOKABLE QVariant SegmentVoltage(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode);
    Q_INVOKABLE QVariant SegmentVoltage(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode,
                                        const QString& sOffsetInitial);
    Q_INVOKABLE QVariant SegmentVoltage(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode,
                                        const QString& sOffsetInitial, const QString& sOffsetFinal);
    Q_INVOKABLE QVariant SegmentVoltage(const QString& sInitialValue, const QString& sFinalValue, const QString& sMode,
                                        const QString& sOffsetInitial, const QString& sOffsetFinal,
                                        const QString& sOffsetMode);
    Q_INVOKABLE QVariant SegmentSweepTime(const QString& sValue);
    Q_INVOKABLE QVariant SegmentCycle(const QString& sValue);
    Q_INVOKABLE QVariant DutyCycle(const QString& sValue);
    Q_INVOKABLE QVariant SegmentFrequency(const QString& sInitialValue, const QString& sFinalValue,
                                          const QString& sMode);
    Q_INVOKABLE QVariant SegmentDuration(const QString& sValue);
    Q_INVOKABLE QVariant SegmentRectification(const QString& sValue);
    Q_INVOKABLE QVariant SegmentPhase(const QString& sStartValue, const QString& sStopValue);
    Q_INVOKABLE QVariant SegmentDutyCycle(const QString& sValue);
    Q_INVOKABLE QVariant QuickInitialise(const QString& sCommstype, const QString& nAddress, bool bAutoErrorCheck,
                                         bool bTxRxlogging)
    {
        return DriverSkeleton::QuickInitialise(sCommstype, nAddress, bAutoErrorCheck, bTxRxlogging);
    }
    Q_INVOKABLE QVariant WaveDuration(const QString& sValue);
    Q_INVOKABLE QVariant Configuration();
    Q_INVOKABLE QVariant SystemConfiguration();
    Q_INVOKABLE QVariant DeleteSegments(const QString& sCommand);
    Q_INVOKABLE QVariant ProgramExecute();
    Q_INVOKABLE void SetMainBatteryVoltage(const QString& sValue);
    Q_INVOKABLE void SetBatteryVoltage(const QString& sValue);
    Q_INVOKABLE void SetBatteryCurrentLimit(const QString& sValue);
    Q_INVOKABLE void SetOutputCurrentLimit(const QString& sValue);
    Q_INVOKABLE QVariant NoOfEvents(const QString& sValue);
    Q_INVOKABLE QVariant DIPS_Voltage(const QString& sBatteryVoltage, const QString& sInitialVoltage,
                                      const QString& sFinalVoltage, const QString& sStepVoltage);
    Q_INVOKABLE QVariant CI250A_Voltage(const QString& sAuxillaryVoltage, const QString& sInitialOffsetVoltage,
                                        const QString& sFinaloffsetVoltage, const QString& sStepOffsetVoltage,
                                        const QString& sInitialVoltage, const QString& sFinalVoltage,
                                        const QString& sStepVoltage);
    Q_INVOKABLE QVariant CI260_Voltage(const QString& sInitialVoltage, const QString& sFinalVoltage);
    void setPolarity(const QString& value);
    Q_INVOKABLE QVariant DIPS_PulseWidth(const QString& sInitialValue, const QString& sFinalValue,
                                         const QString& sStepValue);
    Q_INVOKABLE QVariant CI260_PulseWidth(const QString& sInitialValue);
    Q_INVOKABLE QVariant DIPS_PulseInterval(const QString& sInitialValue, const QString& sFinalValue,
                                            const QString& sStepValue);
    Q_INVOKABLE void InitialVoltage(const QString& sValue);
    Q_INVOKABLE void EndTestVoltage(const QString& sValue);
    // Loads a captured waveform into an ARB card: the set-up lines, then
    // the samples as four-digit codes, ten to a line, under the library's
    // progress window. The rate, the gain and the sample range are checked
    // before anything is sent.
    Q_INVOKABLE QVariant SendScopeData(const QString& sArb, const QStringList& sValues,
                                       const QString& sVoltsperDivision, const QString& sSamplingRate,
                                       const QString& sFormat, const QString& sStart, const QString& sEndPoint,
                                       qint32 lWaveformID, const QString& sMode, const QString& sCurrentlimit,
                                       double dYOffset, double dZerooffset, double dSourceGain);
    Q_INVOKABLE QVariant MultiArbMode(const QString& sValue);
    Q_INVOKABLE QVariant WaveformID();
    Q_INVOKABLE QVariant Pause();
    Q_INVOKABLE QVariant Pause(const QString& sCommand);
    Q_INVOKABLE QVariant AuxillarySignals(const QString& sValue);
    Q_INVOKABLE QVariant AuxillaryModulationSignal(const QString& sValue);
    Q_INVOKABLE QVariant AuxillaryDistortionSignal(const QString& sValue);

    // A Get of a write-only property.
    [[noreturn]] QString WriteOnly() const;

protected:
    qint16 TranslateInstrumentErrorCode(const QString& reply) override;

private:
    // The standard exchange: the line with CR LF, the error query, the link
    // check; returns the reply.
    QString Command(const QString& command);
    // Joins the prefix and the arguments (single commas), refusing unsafe
    // argument text first.
    static QString Line(const QString& prefix, std::initializer_list<QString> arguments);
    // The standard exchange of `line` (after `firstLine`, when given, whose
    // result the second line's overwrites); the result is the empty Variant.
    QVariant EmptyResult(const QString& line, const QString& firstLine = QString());
    // A setting sent only when its argument is not empty.
    QVariant SettingWhenGiven(const QString& prefix, const QString& sString);
    // Query when the argument is empty, setting otherwise.
    QVariant SelectOrQuery(const QString& prefix, const QString& sString);
    void ErrTranslateSYSTEMErrors(const QString& sText);
    bool Download(const QString& sArbCardID, const QString& sfilename, bool oldForm);
    bool DownloadCard(const QString& code, const QString& sfilename, bool oldForm);
    bool DownloadCarrier(const QString& sfilename, bool oldForm);
    bool DownloadErrorDisplay(int nResult);
    void FirmwareDelete();
    void StripTheVersions(const QString& sReply, const QString& sFind, QString& sBootCode, QString& sFirmwareVersion);
    void SendScopeSamples(const QStringList& sValues, qint16 first, qint16 last, const QString& sFormat,
                          double scale, double dSourceGain);

public:
    // One sample's four-digit code: 16-bit raw ("16") or NORMAL (full scale
    // +-5) samples; empty for any other format. A value above the format's
    // limit is replaced in sValue by the limit.
    static QVariant ConvertToHex(QString& sValue, const QString& sFormat);
};
