#pragma once

#include "driverlib/acsource/DriverServices.h"
#include "platform/automation/Automation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <initializer_list>
#include <optional>
#include <type_traits>

// What every generator and oscilloscope driver carries: the transport held
// in `mVisa` and called by member name, the link settings, link set-up, the
// command exchange, identity, the error-queue query, the link check with its
// events, closing and the traffic-log switch.
//
// The concrete classes declare their automation members (Q_INVOKABLE and
// Q_PROPERTY) themselves, in their own interface order, and forward to the
// members here. The differences between the classes are the Traits.
//
// Instrument and link faults never reach the caller as errors: they land in
// VisaError, the library's boxes and the events. A transport call that fails
// as a call (no transport, no such member, arguments it does not take)
// reaches the caller as the member's error.
//
// A client may release the driver from inside an event handler or from a
// window event run during a transport call. The driver then stays alive to
// the end of its outermost running member, which returns at once (an empty
// result), and deletes itself there (see automation::DeferredRelease).
class DriverSkeleton : public QObject, public automation::DeferredRelease {
    Q_OBJECT

public:
    // Which identity field the instrument check reads.
    enum class IdentityField { Instrumentname, Manufacturer };

    struct Traits {
        // Passed to every transport call as the instrument name and written
        // to the serial control's Tag.
        QString label;
        // Link handle at creation, and the serial control the link uses.
        qint16 serialControl = 2;
        // Serial transport class ("CRS232" or "CRS232Pexa").
        QString serialTransport = QStringLiteral("CRS232");
        // Initialise applies the four serial settings and handshaking 1
        // (serial links only).
        bool applySerialSettings = true;
        // Initialise writes the Tag and sets the link handle on every link,
        // GPIB included (the older generator).
        bool tagOnEveryLink = false;
        // Tokens accepted in the identity field (compared upper-cased).
        IdentityField identityField = IdentityField::Instrumentname;
        QStringList modelTokens;
        // The instrument the wrong-instrument box says was expected.
        QString expectedInstrument = QStringLiteral("KYVPEXA");
        // Wait (ms) before each error-queue query; 0 for none.
        int errorQueryWait = 0;
        // CheckForInstrumentError with bEcho True ends with a link check.
        bool linkCheckAfterErrorQuery = false;
        // The link check raises SetFocusBack whenever it is active.
        bool focusBackOnLinkCheck = false;
        // The link check sets the handle to -1 when it closes a lost link.
        bool lostLinkClearsHandle = true;
        // Tokens the communications test accepts in an identity reply.
        QStringList commsTestTokens;
    };

    ~DriverSkeleton() override;

    bool DeferRelease() override;

    // ---- state (the concrete classes' properties read and write these)
    QObject* mVisa() const;
    // A client may hand the driver another transport; the driver does not
    // own it.
    void setmVisa(QObject* transport);

    QString CommsType() const { return CommsType_; }
    void setCommsType(const QString& type);
    QString VISAInstrumentName() const { return VISAInstrumentName_; }
    void setVISAInstrumentName(const QString& name);
    // Read as a 32-bit integer variant; a write converts to a 32-bit integer
    // (a text that is not a number: error 13).
    QVariant VisaError() const { return QVariant(VisaError_); }
    void setVisaError(const QVariant& value);
    qint32 VisaErrorCode() const { return VisaError_; }

    bool InstrumentFound() const { return InstrumentFound_; }
    void setInstrumentFound(bool value) { InstrumentFound_ = value; }
    bool AutoCheckForErrors() const { return AutoCheckForErrors_; }
    void setAutoCheckForErrors(bool value) { AutoCheckForErrors_ = value; }
    bool DownloadingFirmware() const { return DownloadingFirmware_; }
    void setDownloadingFirmware(bool value) { DownloadingFirmware_ = value; }

    QString Manufacturer() const { return Manufacturer_; }
    void setManufacturer(const QString& value) { Manufacturer_ = value; }
    QString Instrumentname() const { return Instrumentname_; }
    void setInstrumentname(const QString& value) { Instrumentname_ = value; }
    QString InstrumentSerialNumber() const { return InstrumentSerialNumber_; }
    void setInstrumentSerialNumber(const QString& value) { InstrumentSerialNumber_ = value; }
    QString FirmwareVersion() const { return FirmwareVersion_; }
    void setFirmwareVersion(const QString& value) { FirmwareVersion_ = value; }

    QString Baudrate() const { return Baudrate_; }
    void setBaudrate(const QString& value) { Baudrate_ = value; }
    QString Parity() const { return Parity_; }
    void setParity(const QString& value) { Parity_ = value; }
    QString StopBits() const { return StopBits_; }
    void setStopBits(const QString& value) { StopBits_ = value; }
    QString DataBits() const { return DataBits_; }
    void setDataBits(const QString& value) { DataBits_ = value; }

    // The link handle passed to every transport call (-1 after a lost link).
    qint16 LinkHandle() const { return linkHandle_; }
    const Traits& DriverTraits() const { return traits_; }

    // ---- skeleton members
    QVariant QuickInitialise(const QString& sCommstype, const QString& nAddress, bool bAutoErrorCheck,
                             bool bTxRxlogging);
    QVariant Initialise();
    bool CheckForTheCorrectInstrument();
    QVariant CheckForInstrumentError(bool bEcho);
    QVariant CheckTheVisaError(bool bIgnorePreviousVisaError = false, bool bEcho = false,
                               const QString& sExtraString = QString());
    // The older generator's first form: always the serial report, no
    // SetFocusBack, the link handle kept after closing.
    QVariant oldCheckTheVisaError(bool bIgnorePreviousVisaError = false, bool bEcho = false,
                                  const QString& sExtraString = QString());
    QVariant CloseComms();
    void SetTXRXLOG(bool bStatus);
    void CloseTXRXLOG();
    // Opens the link the arguments name, asks for the identity and reports
    // each step by ReflectCommsTest; the driver's link kind and handle are
    // put back once the instrument was reached.
    QVariant TestCommunications(const QString& sVISATestInstrumentName, const QString& sTestBaudrate,
                                const QString& sTestDatabits, const QString& sTestStopbits,
                                const QString& sTestParity, const QString& stestCommsType);
    // The older serial-only form: the transport held, no restore, and
    // only `oldTokens` accepted.
    QVariant OldTestCommunications(const QString& sVISATestInstrumentName, const QString& sTestBaudrate,
                                   const QString& sTestDatabits, const QString& sTestStopbits,
                                   const QString& sTestParity, const QStringList& oldTokens);

signals:
    void ReflectCommsState(int nState);
    void ReflectCommsTest(int nIndex, const QString& sString, int nColour);
    void StopTheTest(const QString& sComment);
    void SetFocusBack();
    void SendBackComment(const QString& sComment);

protected:
    DriverSkeleton(Traits traits, QObject* parent);

    // The class's translation of one error-queue reply (the 16-bit code).
    virtual qint16 TranslateInstrumentErrorCode(const QString& reply) = 0;
    // The error-queue query of CheckForInstrumentError; the generators'
    // ":SYST:ERR?" by default.
    virtual QVariant QueryInstrumentError(bool bEcho);

    // Runs one member body. When the driver is released while it runs, the
    // body stops and the outermost member returns an empty result.
    template <typename Body>
    auto Guard(Body&& body) -> std::invoke_result_t<Body>;

    // Text that goes into a typed command: CR, LF, NUL or ";" would end the
    // line or start another command, so such a text fails with error 5 and
    // nothing is sent.
    static void RefuseUnsafeText(std::initializer_list<QString> texts);

    // ---- transport calls (each on mVisa by name; see DriverServices)
    std::optional<QVariant> CallTransport(const QString& member, QVariantList& args,
                                          acdriver::TransportFailure onFailure
                                          = acdriver::TransportFailure::Raise);
    std::optional<QVariant> CallTransport(const QString& member);
    // One exchange through `member` (VISASend by default): the line as it
    // stands, the resource name, the link handle, the reply, the label.
    // VisaError gets the result; returns the reply.
    QString Exchange(const QString& line, const QString& member = QStringLiteral("VISASend"));
    // A command line: `command` followed by CR LF.
    QString ExchangeLine(const QString& command) { return Exchange(command + QStringLiteral("\r\n")); }
    // The standard check after a command: the error query (True), then the
    // link check (False, False, "").
    void CheckAfterCommand();
    // The transport's busy wait.
    void DoWait(int milliseconds, bool turnOffHourGlass = true);
    // The transport's read timeout for the link (SetTimeout).
    void SetTimeout(qint32 milliseconds);
    // VISAInstrumentInit (VisaInstrumentName, the link handle, nIndex).
    void OpenLink(int nIndex);
    // Cuts an "*IDN?" reply into the identity fields.
    void Extractinfo(const QString& reply);
    void setLinkHandle(qint16 handle) { linkHandle_ = handle; }
    // The transport held is the GPIB one.
    bool GpibTransportHeld() const;
    // Creates a transport of the library by class name.
    void CreateTransport(const QString& className);

    // One download message through the transport's VISADownload (byte
    // array) or VISADownloadNew (text), then the link check with `echo` and
    // the reply as extra text; True when VisaError is 0.
    bool DownloadMessage(const QString& member, const QVariant& message, QString& received, bool echo);

    // Lets pending window events run once; the member stops when one of
    // them released the driver.
    void ProcessEvents();

    // ---- events, safe against release by a handler
    void RaiseReflectCommsState(int nState);
    void RaiseReflectCommsTest(int nIndex, const QString& sString, int nColour);
    void RaiseStopTheTest(const QString& sComment);
    void RaiseSetFocusBack();
    void RaiseSendBackComment(const QString& sComment);

private:
    struct Life {
        bool alive = true;    // false once released by a client
        bool deleteAtEnd = false; // released while a member ran: that member deletes it
        int depth = 0;
    };
    struct Released {};

    void ThrowIfReleased(const std::shared_ptr<Life>& life) const;
    void CommsTestSteps(const QString& name, const QString& baud, const QString& dataBits,
                        const QString& stopBits, const QString& parity, bool gpib, bool oldForm,
                        const QStringList& tokens);
    void LinkCheck(bool ignorePrevious, bool echo, const QString& extra, bool oldForm);

    Traits traits_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    std::shared_ptr<QObject> mVisa_;
    QPointer<QObject> guard_; // null once a client-given transport is deleted
    QString CommsType_;
    QString VISAInstrumentName_;
    QString Manufacturer_;
    QString Instrumentname_;
    QString InstrumentSerialNumber_;
    QString FirmwareVersion_;
    QString Baudrate_;
    QString Parity_;
    QString StopBits_;
    QString DataBits_;
    qint16 linkHandle_;
    qint32 previousVisaError_ = -1;
    qint32 VisaError_ = 0;
    bool InstrumentFound_ = false;
    bool AutoCheckForErrors_ = false;
    bool DownloadingFirmware_ = false;
    bool reachedInstrument_ = false; // the last communications test opened its link
};

template <typename Body>
auto DriverSkeleton::Guard(Body&& body) -> std::invoke_result_t<Body>
{
    using Result = std::invoke_result_t<Body>;
    // Leaving the outermost member, however it ends: a release asked for
    // while it ran deletes the driver now, when nothing of it runs any more.
    struct Depth {
        DriverSkeleton* driver;
        std::shared_ptr<Life> life;
        ~Depth()
        {
            if (--life->depth == 0 && life->deleteAtEnd)
                delete driver;
        }
    } depth{this, life_};
    ++depth.life->depth;
    try {
        return body();
    } catch (const Released&) {
        // Only the outermost member of the released driver stops here; the
        // inner ones must not go on.
        if (depth.life->depth > 1)
            throw;
        return Result();
    }
}
