/*
 * Carries the exchanges, identity checks and error reading that the three oscilloscope drivers
 * share, with the differences chosen by maker. The public members of the drivers come in through
 * the Member methods, which wrap the work in ScopeMember; the inner methods then build a command,
 * send it through ExchangeInto and check the result. Link handle, VISA error and identity fields
 * are state of the skeleton, and each exchange updates the first two. Text from a client must pass
 * RefuseUnsafeText before it is joined into a set-up or scale command.
 */
#include "driverlib/scopes/ScopeDriver.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/transport/VisaTxRX.h"
#include "driverlib/transport/TransportErrors.h"
#include "platform/ui/Dialogs.h"


namespace {

const QString kLineEnd = QStringLiteral("\r\n");

DriverSkeleton::Traits TraitsOf(ScopeDriver::Maker maker)
{
    DriverSkeleton::Traits traits;
    traits.serialControl = 2;
    traits.serialTransport = QStringLiteral("CRS232");
    traits.applySerialSettings = true;
    traits.focusBackOnLinkCheck = true;
    traits.lostLinkClearsHandle = false;
    switch (maker) {
    case ScopeDriver::Maker::Tektronix:
        traits.label = QStringLiteral("Tektronix");
        // No expected instrument is set here, because IdentityAccepted shows no message for this
        // maker.
        traits.modelTokens = {QStringLiteral("TDS")};
        break;
    case ScopeDriver::Maker::LeCroy:
        traits.label = QStringLiteral("LECROY");
        // This maker is recognised by its manufacturer field, not by the model name;
        // IdentityAccepted makes the same choice.
        traits.identityField = DriverSkeleton::IdentityField::Manufacturer;
        traits.modelTokens = {QStringLiteral("LECROY")};
        traits.expectedInstrument = QStringLiteral("LECROY");
        break;
    case ScopeDriver::Maker::Philips:
        traits.label = QStringLiteral("Philips");
        traits.modelTokens = {QStringLiteral("KYVQUIL"), QStringLiteral("PEXA"), QStringLiteral("TDS"),
                              QStringLiteral("QOX")};
        traits.expectedInstrument = QStringLiteral("KYVPEXA");
        break;
    }
    return traits;
}

// The error registers each maker's CheckForInstrumentError reads, in order.
QStringList ErrorQueries(ScopeDriver::Maker maker)
{
    switch (maker) {
    case ScopeDriver::Maker::Tektronix:
        return {QStringLiteral("*ESR?"), QStringLiteral(":ALLEV?")};
    case ScopeDriver::Maker::LeCroy:
        return {QStringLiteral("*ESR?")};
    case ScopeDriver::Maker::Philips:
        return {QStringLiteral(":ALLEV?")};
    }
    return {};
}

} // namespace

ScopeDriver::ScopeDriver(Maker maker, QObject* parent)
    : DriverSkeleton(TraitsOf(maker), parent)
    , maker_(maker)
{
}

// ---------------------------------------------------------------- shared members

QVariant ScopeDriver::SendMember(const QString& sCommand)
{
    return ScopeMember([&] { return QVariant(SendCommand(sCommand)); });
}

bool ScopeDriver::IdentityMember()
{
    return ScopeMember([&] { return IdentityAccepted(); });
}

QVariant ScopeDriver::SetupMember(const QString& keyword, const QString& argument)
{
    return ScopeMember([&] {
        SendSetup(keyword, argument);
        return QVariant();
    });
}

QVariant ScopeDriver::ScaleMember(const QVariant& sDataSource)
{
    return ScopeMember([&] { return QVariant(ScaleQuery(sDataSource)); });
}

// ---------------------------------------------------------------- identity

QString ScopeDriver::CheckedIdentity(bool bEcho)
{
    // Turned off first so that the identity reply comes without a header in front of its fields.
    if (maker_ == Maker::LeCroy)
        ExchangeLine(QStringLiteral("CHDR OFF"));
    const QString reply = ExchangeLine(QStringLiteral("*IDN?"));
    CheckTheVisaError(false, bEcho, QString());
    // With an empty reply the fields are not parsed again, and the check below judges what they
    // already hold.
    if (!reply.isEmpty())
        Extractinfo(reply);
    const bool accepted = IdentityAccepted();
    CheckTheVisaError(false, false, QString());
    return accepted ? reply : QString();
}

QString ScopeDriver::PlainIdentity()
{
    const QString reply = ExchangeLine(QStringLiteral("*IDN?"));
    CheckTheVisaError(false, false, QString());
    if (!reply.isEmpty())
        Extractinfo(reply);
    // The result is dropped on purpose: the call matters for clearing InstrumentFound and showing
    // the message, while the reply is returned either way.
    IdentityAccepted();
    CheckTheVisaError(false, false, QString());
    return reply;
}

bool ScopeDriver::IdentityAccepted()
{
    const QString field = maker_ == Maker::LeCroy ? Manufacturer() : Instrumentname();
    // Only the field is put in upper case, so the tokens must be written in upper case. "tds 420"
    // becomes "TDS 420" and matches "TDS".
    const QString upper = field.toUpper();
    for (const QString& token : DriverTraits().modelTokens) {
        if (upper.contains(token))
            return true;
    }
    // Only a rejection writes this flag; an accepted identity leaves it as it was.
    setInstrumentFound(false);
    // The Tektronix driver rejects silently; the others name what they got
    // when the instrument gave a model at all.
    if (maker_ != Maker::Tektronix && !Instrumentname().isEmpty())
        ErrCommunicationErrors(5, field, DriverTraits().expectedInstrument);
    return false;
}

QString ScopeDriver::SendCommand(const QString& sCommand)
{
    const QString reply = ExchangeLine(sCommand);
    CheckAfterCommand();
    return reply;
}

// ---------------------------------------------------------------- error registers

QVariant ScopeDriver::QueryInstrumentError(bool bEcho)
{
    // With automatic checking off nothing is sent, so the registers of the instrument stay unread.
    if (!AutoCheckForErrors())
        return QVariant();
    QString reply;
    // The queries share one reply text, so the last answer counts: for Tektronix that is the one
    // to ":ALLEV?".
    for (const QString& query : ErrorQueries(maker_))
        ExchangeInto(query, reply);
    // The LeCroy event register is read to clear it, never translated.
    if (maker_ == Maker::LeCroy || !bEcho || reply.isEmpty())
        return QVariant();
    return QVariant::fromValue<qint16>(TranslateInstrumentErrorCode(reply));
}

qint16 ScopeDriver::TranslateInstrumentErrorCode(const QString& reply)
{
    QString text = ExtractTheString(reply);
    // The code follows a 16-character prefix; a shorter reply is examined
    // whole.
    if (text.size() >= 16)
        text.remove(0, 16);
    // Four characters are enough for a three-digit code and its comma: from 113,"text" the part
    // 113, is read as 113.
    const double code = numtext::Val(text.left(4));
    // A known code returns its own result without a box and without stopping the test.
    if (const auto known = KnownInstrumentErrorCode(code))
        return *known;
    // The box holds the program until the operator closes it; only then is the stop raised, with
    // the same text.
    RaiseSetFocusBack();
    ui::MsgBox(text, ui::vbOKOnly, QStringLiteral("Trelix32"));
    RaiseStopTheTest(text);
    return 0;
}

// ---------------------------------------------------------------- set-up and scale

void ScopeDriver::SendSetup(const QString& keyword, const QString& argument)
{
    // Only the argument comes from a client; the keyword is fixed in the driver classes.
    RefuseUnsafeText({argument});
    QString reply;
    // Nothing is put between the two parts, so a separating blank has to be part of the argument:
    // "HEADER" and " ON" give "HEADER ON".
    ExchangeInto(keyword + argument, reply);
    CheckAfterCommand();
}

QString ScopeDriver::ScaleQuery(const QVariant& sDataSource)
{
    const QString source = numtext::ValueText(sDataSource);
    RefuseUnsafeText({source});
    QString reply;
    // A source of "CH1" sends "CH1:SCALE?".
    ExchangeInto(source + QStringLiteral(":SCALE?"), reply);
    const QString result = reply;
    CheckAfterCommand();
    return result;
}

// ---------------------------------------------------------------- exchanges

void ScopeDriver::ExchangeInto(const QString& command, QString& reply)
{
    // The order is fixed by the transport method. Positions 2 and 3, the link handle and the
    // reply, are read back after the call, so a new argument must not shift them.
    QVariantList args{command + kLineEnd, VISAInstrumentName(), QVariant(LinkHandle()), reply,
                      DriverTraits().label};
    const auto result = CallTransport(QStringLiteral("VISASend"), args);
    // A call that gives no result counts as VISA error 0.
    setVisaError(result ? result->toInt() : 0);
    // The transport may have changed the handle; later exchanges and SetReadTimeout use the value
    // stored here.
    setLinkHandle(static_cast<qint16>(args.value(2).toInt()));
    reply = args.value(3).toString();
}

void ScopeDriver::ExchangeLengthInto(const QString& command, QString& reply, qint32 expectedLength)
{
    // The expected length goes last, which keeps handle and reply at the same positions as in
    // ExchangeInto.
    QVariantList args{command + kLineEnd, VISAInstrumentName(), QVariant(LinkHandle()), reply,
                      DriverTraits().label, expectedLength};
    const auto result = CallTransport(QStringLiteral("VISASendLength"), args);
    setVisaError(result ? result->toInt() : 0);
    setLinkHandle(static_cast<qint16>(args.value(2).toInt()));
    reply = args.value(3).toString();
}

void ScopeDriver::SetReadTimeout(qint32 milliseconds)
{
    QVariantList args{QVariant(LinkHandle()), milliseconds};
    CallTransport(QStringLiteral("Timeout"), args);
}

void ScopeDriver::WalkOlderLayout(QString& sReturn, QStringList& sValues, double& fXdivisor, double& fYdivisor,
                                  ScaleReader scale)
{
    RedimensionValues(sValues, 0);
    ScopeFieldWalk walk(sReturn);
    TektronixPreamble preamble;
    // The scale reader is the maker's own function, so one walk serves different scale texts. The
    // head also supplies the point count used for the values below.
    WalkPreambleHead(walk, scale, preamble, sValues);
    fYdivisor = preamble.yScale;
    fXdivisor = preamble.xIncrement;
    // Moves the walk past the rest of the preamble; without it the values would be taken from the
    // wrong place.
    WalkOlderLayoutTail(walk);
    // Events run between values so that windows stay responsive during a long split; this may
    // release the driver, which is why callers go through ScopeMember.
    TakeCommaValues(walk, sValues, preamble.count, [this](qint32) { LetWindowEventsRun(); });
    LetWindowEventsRun();
    sReturn = walk.Rest();
}

void ScopeDriver::LetWindowEventsRun()
{
    ProcessEvents();
}
