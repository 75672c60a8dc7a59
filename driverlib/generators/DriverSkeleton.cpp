/*
 * Drives an instrument link through a transport object whose members are called by name. Public
 * members run their bodies in Guard, and the transport and event helpers throw Released once the
 * driver has been released, which unwinds to the outermost member. A transport call takes its
 * arguments as a list that also carries results back: the link handle, and for exchanges the
 * reply, are read out of it afterwards. The call's result goes to VisaError_, which LinkCheck
 * compares with the previous code to raise state events and close a lost link. Choosing a
 * transport must come before Initialise, which opens the link.
 */
#include "driverlib/generators/DriverSkeleton.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/transport/VisaTxRX.h"
#include "driverlib/acsource/ACSRCTexts.h"
#include "driverlib/transport/TransportErrors.h"
#include "driverlib/transport/TransportSelection.h"
#include "driverlib/transport/frmCommsControl.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"

namespace {

// The empty deleter lets a client's object sit in the same shared pointer as an owned transport
// without being deleted when that pointer is replaced.
std::shared_ptr<QObject> NotOwned(QObject* object)
{
    return std::shared_ptr<QObject>(object, [](QObject*) {});
}

// Turns a setting kept as text into the integer the transport takes, so "9600" is passed as 9600.
qint32 LeadingNumber(const QString& text)
{
    return static_cast<qint32>(numtext::RoundHalfEven(numtext::Val(text)));
}

} // namespace

// linkHandle_ is initialised from traits_, not from the moved-from parameter. This relies on
// traits_ being declared before linkHandle_ in the class.
DriverSkeleton::DriverSkeleton(Traits traits, QObject* parent)
    : QObject(parent)
    , traits_(std::move(traits))
    , linkHandle_(traits_.serialControl)
{
    // No transport is set yet: the class's serial transport becomes the
    // default one. Nothing is opened or sent.
    CreateTransport(traits_.serialTransport);
}

// Releasing a driver releases its transport only: the link is not closed.
DriverSkeleton::~DriverSkeleton()
{
    // A transport call or event still on the stack keeps its own reference to this record. It
    // finds the flag cleared and unwinds instead of going on with a destroyed driver.
    life_->alive = false;
}

bool DriverSkeleton::DeferRelease()
{
    // At depth 0 no member is running, so nothing is deferred and the caller learns this from the
    // false result. Otherwise both flags are set and the outermost Guard deletes the driver when
    // it ends.
    if (life_->depth == 0)
        return false;
    life_->alive = false;
    life_->deleteAtEnd = true;
    return true;
}

void DriverSkeleton::ThrowIfReleased(const std::shared_ptr<Life>& life) const
{
    if (!life->alive)
        throw Released{};
}

// ---------------------------------------------------------------- state

QObject* DriverSkeleton::mVisa() const
{
    return guard_.data();
}

void DriverSkeleton::setmVisa(QObject* transport)
{
    // Handing back the transport already held must change nothing. Wrapping it in NotOwned would
    // drop the owning pointer and could destroy the very object being set.
    if (transport && mVisa_ && transport == mVisa_.get())
        return;
    // A null transport clears both pointers. The guard is set beside the shared pointer because a
    // client may delete its own object, and only the guard turns null then.
    mVisa_ = transport ? NotOwned(transport) : nullptr;
    guard_ = transport;
}

// Replaces the transport held. An owned predecessor is destroyed here unless a running
// CallTransport still holds it.
void DriverSkeleton::CreateTransport(const QString& className)
{
    mVisa_ = acdriver::CreateTransport(className);
    guard_ = mVisa_.get();
}

bool DriverSkeleton::GpibTransportHeld() const
{
    // Compares the exact class name, so an object of a derived class with its own meta-object does
    // not count. No transport gives false.
    return guard_ && QLatin1String(guard_->metaObject()->className()) == QLatin1String("CIEEE");
}

// Builds a fresh transport on each call, even when the type is unchanged. RS232 is tested first
// and wins when both words occur; a text with neither, such as "ieee" in lower case, gets the
// serial transport.
void DriverSkeleton::setCommsType(const QString& type)
{
    CommsType_ = type;
    // Case-sensitive, as the stored settings of clients spell it.
    if (type.contains(QLatin1String("RS232")))
        CreateTransport(traits_.serialTransport);
    else if (type.contains(QLatin1String("IEEE")))
        CreateTransport(QStringLiteral("CIEEE"));
    else
        CreateTransport(traits_.serialTransport);
}

void DriverSkeleton::setVISAInstrumentName(const QString& name)
{
    // Setting the name also replaces CommsType_ and the transport, so a caller that wants other
    // values must set them afterwards.
    VISAInstrumentName_ = name;
    setCommsType(CommsTypeForResourceName(name));
}

void DriverSkeleton::setVisaError(const QVariant& value)
{
    VisaError_ = acdriver::VisaErrorCode(value);
}

// ---------------------------------------------------------------- transport calls

std::optional<QVariant> DriverSkeleton::CallTransport(const QString& member, QVariantList& args,
                                                      acdriver::TransportFailure onFailure)
{
    // The local copy outlives the driver, so the release check after the call can still read it.
    const std::shared_ptr<Life> life = life_;
    // The driver's own transport stays alive for the call even when the
    // driver is released by a window event run inside it.
    const std::shared_ptr<QObject> hold = mVisa_;
    // Taken from the guard, not from mVisa_, so a client transport that has been deleted arrives
    // as null instead of a dangling pointer.
    QObject* transport = guard_.data();
    std::optional<QVariant> result;
    try {
        result = acdriver::CallTransportMember(transport, member, args, onFailure);
    } catch (...) {
        // A release during the call takes precedence over the transport's own error: the member
        // ends quietly and the error is dropped.
        ThrowIfReleased(life);
        throw;
    }
    ThrowIfReleased(life);
    return result;
}

std::optional<QVariant> DriverSkeleton::CallTransport(const QString& member)
{
    QVariantList none;
    return CallTransport(member, none);
}

QString DriverSkeleton::Exchange(const QString& line, const QString& member)
{
    // Positions 2 and 3 are both input and output. The transport may write back a changed handle
    // and puts the reply in place of the empty string.
    QVariantList args{line, VISAInstrumentName_, QVariant(linkHandle_), QString(), traits_.label};
    const auto result = CallTransport(member, args);
    // A call that yields no result counts as code 0, which is no error.
    VisaError_ = result ? result->toInt() : 0;
    linkHandle_ = static_cast<qint16>(args.value(2).toInt());
    return args.value(3).toString();
}

void DriverSkeleton::CheckAfterCommand()
{
    // The order matters. With automatic checking on, the error query is an exchange of its own and
    // overwrites VisaError_, so the link check judges that later exchange. With it off, the
    // command's own code is judged.
    CheckForInstrumentError(true);
    CheckTheVisaError(false, false, QString());
}

void DriverSkeleton::DoWait(int milliseconds, bool turnOffHourGlass)
{
    QVariantList args{milliseconds, turnOffHourGlass};
    CallTransport(QStringLiteral("DoWait"), args);
}

void DriverSkeleton::SetTimeout(qint32 milliseconds)
{
    // The handle is at position 0 here and is read back from there. VisaError_ is left as it was.
    QVariantList args{QVariant(linkHandle_), milliseconds};
    CallTransport(QStringLiteral("SetTimeout"), args);
    linkHandle_ = static_cast<qint16>(args.value(0).toInt());
}

void DriverSkeleton::OpenLink(int nIndex)
{
    // The handle is passed in and taken back from position 1, so later calls use whatever handle
    // the transport assigned on opening.
    QVariantList args{VISAInstrumentName_, QVariant(linkHandle_), nIndex};
    const auto result = CallTransport(QStringLiteral("VISAInstrumentInit"), args);
    VisaError_ = result ? result->toInt() : 0;
    linkHandle_ = static_cast<qint16>(args.value(1).toInt());
}

bool DriverSkeleton::DownloadMessage(const QString& member, const QVariant& message, QString& received, bool echo)
{
    QVariantList args{message, VISAInstrumentName_, QVariant(static_cast<int>(linkHandle_)), QString(),
                      traits_.label};
    const auto result = CallTransport(member, args);
    VisaError_ = result ? result->toInt() : 0;
    linkHandle_ = static_cast<qint16>(args.value(2).toInt());
    received = args.value(3).toString();
    // The reply and the handle are stored before this check, because the check passes the reply on
    // as extra text and may close the link by its handle.
    CheckTheVisaError(false, echo, received);
    return VisaError_ == 0;
}

// ---------------------------------------------------------------- events

void DriverSkeleton::ProcessEvents()
{
    const std::shared_ptr<Life> life = life_;
    ui::DoEvents();
    ThrowIfReleased(life);
}

void DriverSkeleton::RaiseReflectCommsState(int nState)
{
    // A handler may release the driver inside the emit. The record is copied first so the check
    // afterwards does not depend on the driver's members; the other Raise methods follow the same
    // pattern.
    const std::shared_ptr<Life> life = life_;
    emit ReflectCommsState(nState);
    ThrowIfReleased(life);
}

void DriverSkeleton::RaiseReflectCommsTest(int nIndex, const QString& sString, int nColour)
{
    const std::shared_ptr<Life> life = life_;
    emit ReflectCommsTest(nIndex, sString, nColour);
    ThrowIfReleased(life);
}

void DriverSkeleton::RaiseStopTheTest(const QString& sComment)
{
    const std::shared_ptr<Life> life = life_;
    emit StopTheTest(sComment);
    ThrowIfReleased(life);
}

void DriverSkeleton::RaiseSetFocusBack()
{
    const std::shared_ptr<Life> life = life_;
    emit SetFocusBack();
    ThrowIfReleased(life);
}

void DriverSkeleton::RaiseSendBackComment(const QString& sComment)
{
    const std::shared_ptr<Life> life = life_;
    emit SendBackComment(sComment);
    ThrowIfReleased(life);
}

// ---------------------------------------------------------------- link set-up

QVariant DriverSkeleton::QuickInitialise(const QString& sCommstype, const QString& nAddress,
                                         bool bAutoErrorCheck, bool bTxRxlogging)
{
    return Guard([&] {
        // Letter case is ignored here: "rs232" with address "3" gives "ASRL3::INSTR". A type
        // without RS232 is treated as GPIB, giving "GPIB::3::INSTR".
        const bool serial = sCommstype.toUpper().contains(QLatin1String("RS232"));
        const QString name = serial ? QStringLiteral("ASRL") + nAddress + QStringLiteral("::INSTR")
                                    : QStringLiteral("GPIB::") + nAddress + QStringLiteral("::INSTR");
        setVISAInstrumentName(name);
        // Setting the name has just derived CommsType_ from the resource name, so the caller's own
        // spelling is put back.
        CommsType_ = sCommstype;
        // The kept transport is the one the resource name needs: a GPIB name
        // gets the GPIB transport whatever the letter case of the type.
        CreateTransport(serial ? traits_.serialTransport : QStringLiteral("CIEEE"));
        AutoCheckForErrors_ = bAutoErrorCheck;
        // The log switch is a property of the transport object, so it must be set after the last
        // CreateTransport or the new object would not get it.
        SetTXRXLOG(bTxRxlogging);
        Initialise();
        return QVariant();
    });
}

QVariant DriverSkeleton::Initialise()
{
    // Initialises the transport, prepares the serial control where the traits ask for it, then
    // opens the link. When called from QuickInitialise this Guard is nested, so a release passes
    // through it to the outer member.
    return Guard([&] {
        const auto init = CallTransport(QStringLiteral("VisaInit"));
        VisaError_ = init ? init->toInt() : 0;
        if (traits_.tagOnEveryLink)
            linkHandle_ = traits_.serialControl;
        CheckTheVisaError(true, false, QString());
        // Set before the link is opened because LinkCheck does nothing while this flag and the
        // firmware flag are both false. The real outcome replaces it at the end.
        InstrumentFound_ = true;
        const bool gpib = GpibTransportHeld();
        if (traits_.tagOnEveryLink) {
            frmCommsControl::Instance().comRS232(traits_.serialControl).SetTag(traits_.label);
        } else if (!gpib) {
            // On a serial link the control number serves as the handle until OpenLink returns one.
            // The settings calls below already need it.
            linkHandle_ = traits_.serialControl;
            frmCommsControl::Instance().comRS232(traits_.serialControl).SetTag(traits_.label);
            if (traits_.applySerialSettings) {
                // The order is baud rate, parity, stop bits, data bits, and the communications
                // test uses the same one. Swapping two would go unnoticed, as all four are plain
                // integers.
                QVariantList settings{QVariant(linkHandle_), LeadingNumber(Baudrate_), LeadingNumber(Parity_),
                                      LeadingNumber(StopBits_), LeadingNumber(DataBits_)};
                CallTransport(QStringLiteral("VISASetRS232"), settings);
                QVariantList handshaking{QVariant(linkHandle_), 1};
                CallTransport(QStringLiteral("VISASetRS232Handshaking"), handshaking);
            }
        }
        OpenLink(traits_.serialControl);
        // Ignoring the previous code makes the state event go out even when the result is the same
        // as last time, so each initialisation reports its outcome.
        CheckTheVisaError(true, true, GetPortNumber(VISAInstrumentName_));
        InstrumentFound_ = (VisaError_ == 0);
        return QVariant();
    });
}

// ---------------------------------------------------------------- identity

void DriverSkeleton::Extractinfo(const QString& reply)
{
    // The four calls share the remaining text and the position, so they must stay in the order of
    // the reply: manufacturer, name, serial number, firmware. Only the last is trimmed, since the
    // reply's line ending would be attached to it.
    QString rest = reply;
    qint16 position = 0;
    Manufacturer_ = GetParameter(rest, position, QStringLiteral(","));
    Instrumentname_ = GetParameter(rest, position, QStringLiteral(","));
    InstrumentSerialNumber_ = GetParameter(rest, position, QStringLiteral(","));
    FirmwareVersion_ = GetParameter(rest, position, QStringLiteral(",")).trimmed();
}

bool DriverSkeleton::CheckForTheCorrectInstrument()
{
    return Guard([&] {
        const QString& field = traits_.identityField == IdentityField::Manufacturer ? Manufacturer_
                                                                                   : Instrumentname_;
        // Only the field is upper-cased, so the tokens themselves must be in upper case to match.
        // An empty token list accepts nothing.
        const QString upper = field.toUpper();
        for (const QString& token : traits_.modelTokens) {
            if (upper.contains(token))
                return true;
        }
        // Besides reporting the mismatch, this silences later link checks unless firmware is being
        // downloaded. An empty field, meaning no identity was read, fails without a box.
        InstrumentFound_ = false;
        if (!field.isEmpty())
            ErrCommunicationErrors(5, field, traits_.expectedInstrument);
        return false;
    });
}

// ---------------------------------------------------------------- error queue

QVariant DriverSkeleton::CheckForInstrumentError(bool bEcho)
{
    return Guard([&] { return QueryInstrumentError(bEcho); });
}

QVariant DriverSkeleton::QueryInstrumentError(bool bEcho)
{
    // With automatic checking off nothing is sent and the result is an invalid variant, which
    // callers can tell from a translated code of 0.
    if (!AutoCheckForErrors_)
        return QVariant();
    if (traits_.errorQueryWait > 0)
        DoWait(traits_.errorQueryWait);
    // The query is sent even without echo, and its outcome replaces VisaError_. Only the
    // translation of the reply depends on bEcho.
    const QString reply = ExchangeLine(QStringLiteral(":SYST:ERR?"));
    QVariant result;
    if (bEcho && !reply.isEmpty())
        result = QVariant::fromValue<qint16>(TranslateInstrumentErrorCode(reply));
    if (traits_.linkCheckAfterErrorQuery && bEcho)
        CheckTheVisaError(false, false, QString());
    return result;
}

// ---------------------------------------------------------------- link check

QVariant DriverSkeleton::CheckTheVisaError(bool bIgnorePreviousVisaError, bool bEcho,
                                           const QString& sExtraString)
{
    return Guard([&] {
        LinkCheck(bIgnorePreviousVisaError, bEcho, sExtraString, false);
        return QVariant();
    });
}

QVariant DriverSkeleton::oldCheckTheVisaError(bool bIgnorePreviousVisaError, bool bEcho,
                                              const QString& sExtraString)
{
    return Guard([&] {
        LinkCheck(bIgnorePreviousVisaError, bEcho, sExtraString, true);
        return QVariant();
    });
}

void DriverSkeleton::LinkCheck(bool ignorePrevious, bool echo, const QString& extra, bool oldForm)
{
    // Reports the code in VisaError_ and acts when it has changed. With a previous code of 0,
    // another 0 raises no state event, while 7 raises state 2, marks the instrument as not found
    // and closes the link. A later 0 cannot restore the state through this method unless one of
    // these two flags is set again.
    if (InstrumentFound_ || DownloadingFirmware_) {
        if (traits_.focusBackOnLinkCheck && !oldForm)
            RaiseSetFocusBack();
        // The link is judged by the transport held, so a GPIB transport
        // reports GPIB faults whatever the letter case of CommsType.
        const bool gpib = !oldForm && (CommsType_ == QLatin1String("IEEE") || GpibTransportHeld());
        if (gpib)
            ProcessTheIEEEError(VisaError_, traits_.label, echo, extra);
        else
            ProcessTheRS232Error(VisaError_, traits_.label, echo, extra);
        // The starting value of -1 differs from 0, so the first active check of a working link
        // still raises state 1.
        if (ignorePrevious || VisaError_ != previousVisaError_) {
            if (VisaError_ != 0) {
                RaiseReflectCommsState(2);
                InstrumentFound_ = false;
                // The close must use the handle before it is set to -1 below. The close result is
                // not stored, so VisaError_ keeps the code that lost the link.
                QVariantList args{QVariant(linkHandle_)};
                CallTransport(QStringLiteral("VISAInstrumentClose"), args);
                if (traits_.lostLinkClearsHandle && !oldForm)
                    linkHandle_ = -1;
            } else {
                RaiseReflectCommsState(1);
                InstrumentFound_ = true;
            }
        }
    }
    // Recorded even when the check was inactive, so the next active check compares with the latest
    // code and not with an older one.
    previousVisaError_ = VisaError_;
}

// ---------------------------------------------------------------- closing and log

QVariant DriverSkeleton::CloseComms()
{
    return Guard([&] {
        // Raises the same state 2 as a lost link, but leaves VisaError_ and the handle unchanged.
        // InstrumentFound_ is cleared after the event, so a handler still reads its old value.
        QVariantList args{QVariant(linkHandle_)};
        const auto result = CallTransport(QStringLiteral("VISAInstrumentClose"), args);
        RaiseReflectCommsState(2);
        InstrumentFound_ = false;
        return result ? *result : QVariant();
    });
}

void DriverSkeleton::SetTXRXLOG(bool bStatus)
{
    Guard([&] {
        QObject* transport = guard_.data();
        // Error 91 is the Visual Basic code for an object variable that is not set, here a missing
        // transport.
        if (!transport)
            throw VbError(91);
        automation::CallByName(transport, QStringLiteral("TxRXlogStatus"), automation::CallType::Let,
                               {bStatus});
    });
}

void DriverSkeleton::CloseTXRXLOG()
{
    Guard([&] {
        // Unloading is treated like a transport call: if the driver is released meanwhile, the
        // member stops here.
        const std::shared_ptr<Life> life = life_;
        acdriver::UnloadTxRxLog();
        ThrowIfReleased(life);
    });
}

// ---------------------------------------------------------------- outside text

void DriverSkeleton::RefuseUnsafeText(std::initializer_list<QString> texts)
{
    for (const QString& text : texts)
        acsrc::CheckCommandText(text, QStringLiteral("an argument"));
}

// ---------------------------------------------------------------- communications test

namespace {

// Colours carry red in the lowest byte, so 255 is full red.
constexpr int kBlack = 0;
constexpr int kRed = 255;

// The address as the lines show it: the number with a blank for its sign.
QString AddressText(const QString& resourceName)
{
    const QString field = GetPortNumber(resourceName);
    // A resource name without a numeric address fails with error 13, a type mismatch. As the test
    // steps ask for the address first, this happens before any step is reported.
    if (!numtext::IsNumeric(field))
        throw VbError(13);
    return numtext::SignedText(numtext::Val(field));
}

} // namespace

QVariant DriverSkeleton::TestCommunications(const QString& sVISATestInstrumentName,
                                            const QString& sTestBaudrate, const QString& sTestDatabits,
                                            const QString& sTestStopbits, const QString& sTestParity,
                                            const QString& stestCommsType)
{
    return Guard([&] {
        frmCommsControl::Instance().comRS232(traits_.serialControl).SetTag(traits_.label);
        InstrumentFound_ = true;
        // Saved before setCommsType changes the type and before the steps change the handle.
        const QString savedType = CommsType_;
        const qint16 savedHandle = linkHandle_;
        const bool gpib = stestCommsType.toUpper().contains(QLatin1String("IEEE"));
        setCommsType(stestCommsType);
        // The transport is the one the steps need: a GPIB test on the GPIB
        // transport whatever the letter case of the kind.
        if (gpib)
            CreateTransport(QStringLiteral("CIEEE"));
        CommsTestSteps(sVISATestInstrumentName, sTestBaudrate, sTestDatabits, sTestStopbits, sTestParity,
                       gpib, false, traits_.commsTestTokens);
        // The restore builds a new transport from the saved type, so the object held before the
        // test does not come back. When the link could not be opened, the test's type and handle
        // stay in place.
        if (reachedInstrument_) {
            setCommsType(savedType);
            linkHandle_ = savedHandle;
        }
        return QVariant();
    });
}

QVariant DriverSkeleton::OldTestCommunications(const QString& sVISATestInstrumentName,
                                               const QString& sTestBaudrate, const QString& sTestDatabits,
                                               const QString& sTestStopbits, const QString& sTestParity,
                                               const QStringList& oldTokens)
{
    return Guard([&] {
        frmCommsControl::Instance().comRS232(traits_.serialControl).SetTag(traits_.label);
        InstrumentFound_ = true;
        // The older form runs the serial steps on whatever transport is held, since no type is set
        // here.
        CommsTestSteps(sVISATestInstrumentName, sTestBaudrate, sTestDatabits, sTestStopbits, sTestParity,
                       false, true, oldTokens);
        return QVariant();
    });
}

void DriverSkeleton::CommsTestSteps(const QString& name, const QString& baud, const QString& dataBits,
                                    const QString& stopBits, const QString& parity, bool gpib, bool oldForm,
                                    const QStringList& tokens)
{
    // Cleared first, so an early return or an error leaves it false and a previous test's result
    // cannot trigger the restore.
    reachedInstrument_ = false;
    const QString address = AddressText(name);
    if (gpib) {
        RaiseReflectCommsTest(0, QStringLiteral("Setting up the Comms for IEEE : Address ") + address, kBlack);
    } else {
        RaiseReflectCommsTest(0, QStringLiteral("Setting up the Comm Port ") + address, kBlack);
        // The newer form takes the port number as the handle: address " 3" gives handle 3. The
        // older form keeps the driver's current handle and also passes it to the settings call,
        // where the newer one passes the serial control number.
        if (!oldForm)
            linkHandle_ = static_cast<qint16>(numtext::Val(address));
        QVariantList settings{oldForm ? QVariant(linkHandle_) : QVariant(traits_.serialControl),
                              LeadingNumber(baud), LeadingNumber(parity), LeadingNumber(stopBits),
                              LeadingNumber(dataBits)};
        CallTransport(QStringLiteral("VISASetRS232"), settings);
    }
    QVariantList open{name, QVariant(linkHandle_), static_cast<int>(traits_.serialControl)};
    const auto opened = CallTransport(QStringLiteral("VISAInstrumentInit"), open);
    VisaError_ = opened ? opened->toInt() : 0;
    linkHandle_ = static_cast<qint16>(open.value(1).toInt());
    // A failed opening ends the test after step 1, before the instrument is asked anything.
    if (VisaError_ != 0) {
        RaiseReflectCommsTest(1,
                              gpib ? QStringLiteral("Unable to Initialize the GPIB Card")
                                   : QStringLiteral("Unable to Initialize the comm port"),
                              kRed);
        return;
    }
    // Means only that the link opened. It is set before the identity query, so a silent or wrong
    // instrument still leads to the restore.
    reachedInstrument_ = true;
    if (gpib) {
        RaiseReflectCommsTest(1, QStringLiteral("GPIB Card initialisation sucessful"), kBlack);
        RaiseReflectCommsTest(2, QStringLiteral("Attempting to talk to the ") + traits_.label
                                     + QStringLiteral(" at Address ") + address,
                              kBlack);
    } else {
        RaiseReflectCommsTest(1, QStringLiteral("Comm port initialisation sucessful"), kBlack);
        // Only serial links get this timeout of 3000 ms, which must be set before the query it
        // applies to.
        SetTimeout(3000);
        RaiseReflectCommsTest(2, QStringLiteral("Attempting to talk to the ") + traits_.label
                                     + QStringLiteral(" on Commport ") + address,
                              kBlack);
    }
    // Built by hand instead of through Exchange, because Exchange would send the driver's own
    // VISAInstrumentName_ and not the name under test.
    QVariantList query{QStringLiteral("*IDN?\r\n"), name, QVariant(linkHandle_), QString(), traits_.label};
    const auto sent = CallTransport(QStringLiteral("VISASend"), query);
    VisaError_ = sent ? sent->toInt() : 0;
    linkHandle_ = static_cast<qint16>(query.value(2).toInt());
    const QString reply = query.value(3).toString();
    // Success is judged by the reply text, not by VisaError_. An empty reply ends the test at step
    // 3, so step 4 is never reported.
    if (reply.isEmpty()) {
        RaiseReflectCommsTest(3, QStringLiteral("Unable to detect any instrument "), kRed);
        return;
    }
    const QString upper = reply.toUpper();
    bool accepted = false;
    // One matching token is enough. The reply is upper-cased but the tokens are not, so they must
    // be given in upper case; an empty list fails the test.
    for (const QString& token : tokens)
        accepted = accepted || upper.contains(token);
    if (accepted) {
        RaiseReflectCommsTest(3, traits_.label + QStringLiteral(" was Found"), kBlack);
        RaiseReflectCommsTest(4, gpib ? QStringLiteral("Communications Test has Passed")
                                      : QStringLiteral("Comms Test has Passed"),
                              kBlack);
    } else {
        RaiseReflectCommsTest(3, traits_.label + QStringLiteral(" was not found"), kRed);
        RaiseReflectCommsTest(4, gpib ? QStringLiteral("Communications Test has Failed")
                                      : QStringLiteral("Comms Test has Failed"),
                              kRed);
    }
}
