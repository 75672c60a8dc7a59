#pragma once

#include "driverlib/generators/DriverSkeleton.h"
#include "driverlib/scopes/ScopeWaveformWalk.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <type_traits>

// What the three oscilloscope drivers share on top of the driver skeleton:
// their link check (SetFocusBack on every active check, the link handle
// kept when a lost link is closed), identity, error registers, the set-up
// and scale commands, the read timeout and the older waveform layout.
//
// The concrete classes declare their automation members in their own
// interface order and forward here.
class ScopeDriver : public DriverSkeleton {
    Q_OBJECT
    // The properties of the three classes, in their interface order.
    Q_PROPERTY(QObject* mVisa READ mVisa WRITE setmVisa)
    Q_PROPERTY(bool AutoCheckForErrors READ AutoCheckForErrors WRITE setAutoCheckForErrors)
    Q_PROPERTY(QString CommsType READ CommsType WRITE setCommsType)
    Q_PROPERTY(QString DataBits READ DataBits WRITE setDataBits)
    Q_PROPERTY(QString StopBits READ StopBits WRITE setStopBits)
    Q_PROPERTY(QString Parity READ Parity WRITE setParity)
    Q_PROPERTY(QString Baudrate READ Baudrate WRITE setBaudrate)
    Q_PROPERTY(bool InstrumentFound READ InstrumentFound WRITE setInstrumentFound)
    Q_PROPERTY(bool DownloadingFirmware READ DownloadingFirmware WRITE setDownloadingFirmware)
    Q_PROPERTY(QVariant VisaError READ VisaError WRITE setVisaError)
    Q_PROPERTY(QString Instrumentname READ Instrumentname WRITE setInstrumentname)
    Q_PROPERTY(QString FirmwareVersion READ FirmwareVersion WRITE setFirmwareVersion)
    Q_PROPERTY(QString InstrumentSerialNumber READ InstrumentSerialNumber WRITE setInstrumentSerialNumber)
    Q_PROPERTY(QString Manufacturer READ Manufacturer WRITE setManufacturer)
    Q_PROPERTY(QString VISAInstrumentName READ VISAInstrumentName WRITE setVISAInstrumentName)

public:
    enum class Maker { Tektronix, LeCroy, Philips };

    // The first methods of the three interfaces; the classes declare the
    // rest from NAME on.
    Q_INVOKABLE QVariant QuickInitialise(const QString& sCommstype, const QString& nAddress, bool bAutoErrorCheck,
                                         bool bTxRxlogging)
    {
        return DriverSkeleton::QuickInitialise(sCommstype, nAddress, bAutoErrorCheck, bTxRxlogging);
    }
    Q_INVOKABLE void SetTXRXLOG(bool bStatus) { DriverSkeleton::SetTXRXLOG(bStatus); }
    Q_INVOKABLE QVariant Initialise() { return DriverSkeleton::Initialise(); }
    Q_INVOKABLE QVariant CheckTheVisaError(bool bIgnorePreviousVisaError = false, bool bEcho = false,
                                           const QString& sExtraString = QString())
    {
        return DriverSkeleton::CheckTheVisaError(bIgnorePreviousVisaError, bEcho, sExtraString);
    }

protected:
    ScopeDriver(Maker maker, QObject* parent);

    Maker ScopeMaker() const { return maker_; }

    // ---- the shared automation members, guarded, for the classes to
    // forward to
    QVariant SendMember(const QString& sCommand);
    bool IdentityMember();
    QVariant ErrorMember(bool bEcho) { return DriverSkeleton::CheckForInstrumentError(bEcho); }
    QVariant SetupMember(const QString& keyword, const QString& argument);
    QVariant ScaleMember(const QVariant& sDataSource);

    // ---- link, identity and error members
    // NAME of the Tektronix and LeCroy drivers: the reply when the identity
    // is accepted, else "".
    QString CheckedIdentity(bool bEcho);
    // NAME of the Philips driver: the reply in every case.
    QString PlainIdentity();
    // The identity check of this maker (field, tokens, box).
    bool IdentityAccepted();
    // The standard exchange: the command as given, then the check.
    QString SendCommand(const QString& sCommand);

    // ---- set-up and scale commands
    void SendSetup(const QString& keyword, const QString& argument);
    QString ScaleQuery(const QVariant& sDataSource);

    // ---- read-out helpers
    // Texts a client puts into a command must not end or chain it: CR, LF,
    // NUL and ";" are refused with error 5 before anything is sent.
    // One exchange into a reply text the member keeps across exchanges.
    void ExchangeInto(const QString& command, QString& reply);
    // The same through VISASendLength with the expected length.
    void ExchangeLengthInto(const QString& command, QString& reply, qint32 expectedLength);
    // The transport's read timeout, set with its Timeout method: a transport
    // without that method (the serial one) fails the member.
    void SetReadTimeout(qint32 milliseconds);
    // The older Tektronix layout: values and the two scale numbers, with
    // this maker's scale reading; no progress display.
    void WalkOlderLayout(QString& sReturn, QStringList& sValues, double& fXdivisor, double& fYdivisor,
                                ScaleReader scale);

    // Lets pending window events run once. A window event may release the
    // driver; the member then unwinds to its outermost call (see
    // ScopeMember) without touching the released object.
    void LetWindowEventsRun();
    // Runs a member body that lets window events run: Guard, which stops
    // the outermost member when the driver was released during those events.
    template <typename Body>
    auto ScopeMember(Body&& body) -> std::invoke_result_t<Body>;

    // ---- skeleton hooks
    QVariant QueryInstrumentError(bool bEcho) override;
    qint16 TranslateInstrumentErrorCode(const QString& reply) override;

private:
    Maker maker_;
};

template <typename Body>
auto ScopeDriver::ScopeMember(Body&& body) -> std::invoke_result_t<Body>
{
    return Guard(std::forward<Body>(body));
}
