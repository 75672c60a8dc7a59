#include "driverlib/acsource/DriverFrame.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/transport/VisaTxRX.h"
#include "driverlib/acsource/DriverServices.h"
#include "driverlib/transport/ReplyForm.h"
#include "driverlib/transport/TransportErrors.h"
#include "driverlib/transport/TransportSelection.h"
#include "platform/automation/Automation.h"

#include <utility>

namespace {

// What an instrument's own timebase and the resolution it keeps times to
// may take from or add to a length as ours reckons it.
qint64 LengthLeeway(qint64 lengthMs)
{
    return 100 + lengthMs / 50;
}

constexpr int kBlack = 0;
constexpr int kRed = 255;

// Whether a command line only sets a value, so that sending it again
// leaves the instrument as sending it once does. A command that starts or
// ends something (a test, a list, a reset) is no setting. A bare TRIG
// triggers; with a value (":TRIG SYNC") it chooses how events start.
bool IsSetting(const QString& line)
{
    const QString header = replyform::Header(line);
    static const QStringList actions{QStringLiteral("INIT"), QStringLiteral("ABORT"), QStringLiteral("ABOR"),
                                     QStringLiteral("*RST"), QStringLiteral("*CLS"),  QStringLiteral("*TRG"),
                                     QStringLiteral("TRIG:IMM")};
    if (header == QLatin1String("TRIG"))
        return line.trimmed().contains(QLatin1Char(' '));
    return !header.isEmpty() && !header.contains(QLatin1Char('?')) && !actions.contains(header)
        && !header.startsWith(QLatin1String("INIT:"));
}

// How often a setting whose error query needed a resend goes again.
constexpr int kSettingResends = 2;

std::shared_ptr<QObject> NotOwned(QObject* object)
{
    return std::shared_ptr<QObject>(object, [](QObject*) {});
}

} // namespace

DriverFrame::DriverFrame(Traits traits, bool foundAtStart, bool autoCheckAtStart, QObject* parent)
    : QObject(parent)
    , linkIndex_(traits.portControl)
    , traits_(std::move(traits))
    , InstrumentFound_(foundAtStart)
    , AutoCheckForErrors_(autoCheckAtStart)
{
    // Every driver starts on a serial transport without set-up; nothing is
    // opened or sent.
    SetTransport(acdriver::CreateTransport(QStringLiteral("CRS232")));
}

// Releasing a driver only releases its transport: nothing is sent and the
// link is not closed here.
DriverFrame::~DriverFrame() = default;

QObject* DriverFrame::mVisa() const
{
    return guard_.data();
}

void DriverFrame::setmVisa(QObject* transport)
{
    if (transport && mVisa_ && transport == mVisa_.get())
        return;
    SetTransport(transport ? NotOwned(transport) : nullptr);
}

void DriverFrame::SetTransport(std::shared_ptr<QObject> transport)
{
    mVisa_ = std::move(transport);
    guard_ = mVisa_.get();
}

void DriverFrame::setCommsType(const QString& type)
{
    CommsType_ = type;
    SetTransport(acdriver::CreateTransport(acdriver::TransportClassFor(type, QString())));
}

void DriverFrame::setVISAInstrumentName(const QString& name)
{
    VISAInstrumentName_ = name;
    setCommsType(CommsTypeForResourceName(name));
}

void DriverFrame::setVisaError(const QVariant& value)
{
    VisaError_ = acdriver::VisaErrorCode(value);
}

// ---------------------------------------------------------------- transport

std::optional<QVariant> DriverFrame::CallTransport(const QString& member, QVariantList& args)
{
    return acdriver::CallTransportMember(guard_.data(), member, args, acdriver::TransportFailure::Skip);
}

std::optional<QVariant> DriverFrame::CallTransport(const QString& member)
{
    QVariantList none;
    return CallTransport(member, none);
}

void DriverFrame::StoreResult(const std::optional<QVariant>& result)
{
    if (result)
        VisaError_ = result->toInt();
}

QString DriverFrame::LineRefusal(const QString& line)
{
    QString refusal;
    emit LineGate(line, refusal);
    return refusal;
}

QString DriverFrame::SendRawLine(const QString& text)
{
    // A refused line ends the member at once: nothing it would learn or
    // keep from the rest of its exchanges is left half done.
    if (const QString refusal = LineRefusal(text.trimmed()); !refusal.isEmpty())
        throw VbError(5, refusal);
    lastLineSent_ = text.trimmed();
    QVariantList args{text, VISAInstrumentName_, linkIndex_, QString(), traits_.label};
    ++linesSent_;
    constexpr qsizetype kLinesKept = 64;
    recentLines_.append({linesSent_, lastLineSent_});
    if (recentLines_.size() > kLinesKept)
        recentLines_.removeFirst();
    const auto result = CallTransport(QStringLiteral("VISASend"), args);
    // The run ended while the line waited for its reply: the member ends at
    // once, as at a refused line. The reply it did not wait for is no
    // failure of the link, nor is one that work served meanwhile (a client's
    // run) took the link from: the link is as that work left it.
    if (result && result->toInt() != 0) {
        const auto cut = CallTransport(QStringLiteral("LastExchangeCut"));
        if (cut && cut->toBool()) {
            if (const QString refusal = LineRefusal(QString()); !refusal.isEmpty())
                throw VbError(5, refusal);
            lastAnswerOnFirstSend_ = false;
            return QString();
        }
    }
    StoreResult(result);
    if (!result)
        return QString();
    linkIndex_ = args.value(2);
    const QString reply = args.value(3).toString();
    lastAnswerOnFirstSend_ = false;
    JudgeExchange(result->toInt(), !reply.isEmpty() && VisaError_ == 0);
    return reply;
}

void DriverFrame::JudgeExchange(int result, bool answered)
{
    // A transport that cannot tell loses nothing unseen.
    const auto lost = CallTransport(QStringLiteral("LastExchangeLost"));
    if (lost && lost->toBool())
        cleanFrom_ = linesSent_ + 1;
    // The instrument left a query unanswered, or the line could not go out
    // (a wait the run's end cut never comes here): until it answers again,
    // what is written to it may be lost unseen.
    if (result != 0)
        silent_ = true;
    if (!answered) {
        if (silent_)
            cleanFrom_ = linesSent_ + 1;
        return;
    }
    silent_ = false;
    // A transport without resends answers on its one read.
    const auto firstRead = CallTransport(QStringLiteral("LastReplyOnFirstRead"));
    lastAnswerOnFirstSend_ = !firstRead || firstRead->toBool();
    // A reply read after a resend may be an earlier send's, late: it proves
    // nothing, not even that this query arrived.
    if (!lastAnswerOnFirstSend_)
        return;
    // Answered on its first send, the query proves itself whatever was
    // given up on before it went out.
    cleanFrom_ = qMin(cleanFrom_, linesSent_);
    lastLineAnswered_ = linesSent_;
    answerConfirmsFrom_ = cleanFrom_;
    NoteProven(answerConfirmsFrom_, lastLineAnswered_);
}

void DriverFrame::NoteProven(int first, int last)
{
    // An answer proves the lines from the first one sent since the link
    // last lost something, which never moves back: a new range never starts
    // before the last one, and either joins it or follows it.
    if (!proven_.isEmpty() && first <= proven_.last().second + 1) {
        proven_.last().first = qMin(proven_.last().first, first);
        proven_.last().second = qMax(proven_.last().second, last);
        return;
    }
    proven_.append({first, last});
}

QStringList DriverFrame::CommandsSent(int first, int last) const
{
    QStringList commands;
    for (const auto& [count, line] : recentLines_)
        if (count >= first && count <= last && !line.contains(QLatin1Char('?'))
            && (commands.isEmpty() || commands.last() != line))
            commands << line;
    return commands;
}

bool DriverFrame::LinesProven(int first, int last) const
{
    if (first < 1 || last < first)
        return false;
    for (const QPair<int, int>& range : proven_)
        if (first >= range.first && last <= range.second)
            return true;
    return false;
}

void DriverFrame::Wait(int milliseconds)
{
    if (!LineRefusal(QString()).isEmpty())
        return;
    QVariantList args{milliseconds, true};
    CallTransport(QStringLiteral("DoWait"), args);
}

void DriverFrame::SetReadTimeout(qint32 milliseconds)
{
    QVariantList args{linkIndex_, milliseconds};
    CallTransport(QStringLiteral("SetTimeout"), args);
}

void DriverFrame::OpenLink(int portControl)
{
    // What was in flight on the port before goes with it: no answer after
    // the opening proves it, and the next error query checks nothing sent
    // before.
    cleanFrom_ = linesSent_ + 1;
    lastLineSent_.clear();
    QVariantList args{VISAInstrumentName_, linkIndex_, portControl};
    const auto result = CallTransport(QStringLiteral("VISAInstrumentInit"), args);
    StoreResult(result);
    if (result)
        linkIndex_ = args.value(1);
}

void DriverFrame::SetSerialParameters(const QString& baud, const QString& parity,
                                      const QString& stopBits, const QString& dataBits)
{
    auto number = [](const QString& text) {
        return static_cast<qint32>(numtext::RoundHalfEven(numtext::Val(text)));
    };
    QVariantList args{linkIndex_, number(baud), number(parity), number(stopBits), number(dataBits)};
    CallTransport(QStringLiteral("VISASetRS232"), args);
}

// ---------------------------------------------------------------- members

void DriverFrame::QuickInitialise(const QString& sCommstype, const QString& nAddress,
                                  bool bAutoErrorCheck, bool bTxRxlogging)
{
    const bool serial = sCommstype.toUpper().contains(QLatin1String("RS232"));
    const QString name = serial ? QStringLiteral("ASRL") + nAddress + QStringLiteral("::INSTR")
                                : QStringLiteral("GPIB0::") + nAddress + QStringLiteral("::INSTR");
    setVISAInstrumentName(name);
    CommsType_ = sCommstype;
    // The transport follows the resource name just built, whatever the
    // letter case of the type: a GPIB name gets a GPIB transport.
    SetTransport(acdriver::CreateTransport(acdriver::TransportClassFor(sCommstype, name)));
    AutoCheckForErrors_ = bAutoErrorCheck;
    SetTXRXLOG(bTxRxlogging);
    Initialise();
}

void DriverFrame::Initialise()
{
    DoInitialise();
}

QVariant DriverFrame::CheckForInstrumentError(bool bEcho)
{
    // An exchange that failed just before (a query the instrument left
    // unanswered) stays the link's result: the error query that follows
    // must not hide it from the link check.
    const qint32 failed = VisaError_;
    QVariant result = DoCheckForInstrumentError(bEcho);
    if (failed != 0 && VisaError_ == 0)
        VisaError_ = failed;
    return result;
}

QString DriverFrame::TakeRefusedCommand()
{
    return std::exchange(refusedCommand_, QString());
}

QString DriverFrame::RefusedCommand() const
{
    return refusedCommand_;
}

QString DriverFrame::TakeUnconfirmedCommand()
{
    return std::exchange(unconfirmedCommand_, QString());
}

QString DriverFrame::TakeUnseenCommand()
{
    return std::exchange(unseenCommand_, QString());
}

bool DriverFrame::EndedTooSoon(qint64 ranMs, qint64 lengthMs)
{
    return ranMs + LengthLeeway(lengthMs) < lengthMs;
}

bool DriverFrame::EndedTooLate(qint64 ranMs, qint64 pollMs, qint64 lengthMs)
{
    return ranMs - pollMs > lengthMs + LengthLeeway(lengthMs);
}

void DriverFrame::SendReadBack(const QString& setting, const std::function<void()>& send, const QString& query,
                               const std::function<bool(const QString&)>& matches)
{
    constexpr int kSettingSends = 2;
    for (int sends = 1;; ++sends) {
        send();
        const QString read = SendLine(query);
        // A stop served while the query waited leaves nothing to judge: the
        // run that set the value is over.
        if (!LineRefusal(QString()).isEmpty())
            return;
        CheckForInstrumentError(true);
        if (matches(read) || !RefusedCommand().isEmpty())
            return;
        if (sends == kSettingSends) {
            NoteUnseen(setting,
                       QStringLiteral("sent twice; \"%1\" read back \"%2\" after it").arg(query, read.trimmed()));
            return;
        }
    }
}

void DriverFrame::NoteUnseen(const QString& command, const QString& shown)
{
    if (unseenCommand_.isEmpty())
        unseenCommand_ = QLatin1Char('"') + command + QStringLiteral("\" (") + shown + QLatin1Char(')');
}

QString DriverFrame::AskErrorAfterLastLine(const QString& errorQuery)
{
    const QString checked = LastLineSent();
    const int checkedAs = linesSent_;
    // A line written while the instrument was silent (it had left a query
    // unanswered and answered nothing since) may have been lost unseen:
    // whatever this query reads, it is not confirmed, and it is not sent
    // again out of its order here; the client that sent it knows it.
    const bool writtenIntoSilence = cleanFrom_ > checkedAs;
    QString reply = SendRawLine(errorQuery);
    // A query answered proves itself; only a command can have been lost
    // unseen.
    if (linesSent_ != checkedAs + 1 || checked.isEmpty() || checked.contains(QLatin1Char('?')))
        return reply;
    if (writtenIntoSilence) {
        if (!reply.isEmpty() && unconfirmedCommand_.isEmpty())
            unconfirmedCommand_ = QLatin1Char('"') + checked + QLatin1Char('"');
        return reply;
    }
    // The line is accepted only by an answer that proves it: one on the
    // error query's first send, with nothing lost on the link since the
    // line went out.
    for (int again = 0; !reply.isEmpty() && !(lastAnswerOnFirstSend_ && AnswerConfirms(linesSent_ - 1));
         ++again) {
        if (!IsSetting(checked) || again == kSettingResends) {
            if (unconfirmedCommand_.isEmpty())
                unconfirmedCommand_ = QLatin1Char('"') + checked + QLatin1Char('"');
            break;
        }
        SendLine(checked);
        reply = SendRawLine(errorQuery);
    }
    return reply;
}

QString DriverFrame::TakeUnansweredQuery()
{
    const auto query = CallTransport(QStringLiteral("TakeUnansweredQuery"));
    return query ? query->toString() : QString();
}

void DriverFrame::NoteRefusal(const QString& checked, const QString& reply)
{
    if (refusedCommand_.isEmpty() && numtext::Val(reply.left(4)) != 0)
        refusedCommand_ = QLatin1Char('"') + checked + QStringLiteral("\": ") + reply.trimmed();
}

QVariant DriverFrame::CloseComms()
{
    return DoCloseComms();
}

void DriverFrame::CheckTheVisaError(bool bIgnorePreviousVisaError, bool bEcho,
                                    const QString& sExtraString)
{
    if (InstrumentFound_) {
        const bool changed = bIgnorePreviousVisaError || VisaError_ != previousVisaError_;
        // The loss is told before its box: while the box waits, the link
        // already counts as lost (a run it ends reads as ended). What the
        // receiver asks of the driver meanwhile (the query left unanswered)
        // does not change the failure this check reports.
        if (changed && VisaError_ != 0) {
            const qint32 failure = VisaError_;
            emit ReflectCommsState(2);
            VisaError_ = failure;
        }
        const bool gpib = guard_ && QLatin1String(guard_->metaObject()->className()) == QLatin1String("CIEEE");
        SkipOnError([&] {
            if (gpib || CommsType_ == QLatin1String("IEEE"))
                ProcessTheIEEEError(VisaError_, traits_.label, bEcho, sExtraString);
            else
                ProcessTheRS232Error(VisaError_, traits_.label, bEcho, sExtraString);
        });
        if (changed) {
            if (VisaError_ != 0) {
                InstrumentFound_ = false;
                QVariantList args{linkIndex_};
                if (CallTransport(QStringLiteral("VISAInstrumentClose"), args))
                    linkIndex_ = args.value(0);
            } else {
                emit ReflectCommsState(1);
                InstrumentFound_ = true;
            }
        }
    }
    previousVisaError_ = VisaError_;
}

void DriverFrame::SetTXRXLOG(bool bStatus)
{
    SkipOnError([&] {
        QObject* transport = guard_.data();
        if (!transport)
            throw VbError(91);
        automation::CallByName(transport, QStringLiteral("TxRXlogStatus"), automation::CallType::Let,
                               {bStatus});
    });
}

void DriverFrame::CloseTXRXLOG()
{
    acdriver::UnloadTxRxLog();
}

// ---------------------------------------------------------------- communications test

void DriverFrame::CommsTestLine(int index, const QString& text, bool failure)
{
    emit ReflectCommsTest(index, text, failure ? kRed : kBlack);
}

void DriverFrame::JudgeIdentity(const QString& reply, const QString& passText,
                                const QString& failText)
{
    if (reply.isEmpty()) {
        CommsTestLine(3, QStringLiteral("Unable to detect any instrument "), true);
        return;
    }
    const QString upper = reply.toUpper();
    bool found = false;
    for (const QString& word : traits_.modelWords) {
        if (upper.contains(word)) {
            found = true;
            break;
        }
    }
    if (found) {
        CommsTestLine(3, traits_.label + QStringLiteral(" was Found"), false);
        CommsTestLine(4, passText, false);
    } else {
        CommsTestLine(3, traits_.label + QStringLiteral(" was not found"), true);
        CommsTestLine(4, failText, true);
    }
}

void DriverFrame::TestCommunications(const QString& sVISATestInstrumentName,
                                     const QString& sTestBaudrate, const QString& sTestDatabits,
                                     const QString& sTestStopbits, const QString& sTestParity,
                                     const QString& stestCommsType)
{
    InstrumentFound_ = true;

    const QString savedType = CommsType_;
    const QVariant savedIndex = linkIndex_;
    const QString savedClass = guard_ ? QString::fromLatin1(guard_->metaObject()->className())
                                      : QStringLiteral("CRS232");

    const bool gpibTest = stestCommsType.toUpper().contains(QLatin1String("IEEE"));
    CommsType_ = stestCommsType;
    // The test's transport is the one its steps need (a GPIB test on a GPIB
    // transport whatever the letter case of the type).
    SetTransport(acdriver::CreateTransport(gpibTest ? QStringLiteral("CIEEE")
                                                    : acdriver::TransportClassFor(stestCommsType, QString())));

    const QString port = numtext::SignedText(numtext::Val(GetPortNumber(sVISATestInstrumentName)));
    auto open = [&]() {
        QVariantList args{sVISATestInstrumentName, linkIndex_, traits_.portControl};
        const auto result = CallTransport(QStringLiteral("VISAInstrumentInit"), args);
        StoreResult(result);
        if (result)
            linkIndex_ = args.value(1);
    };
    auto identify = [&](const QString& line) {
        QVariantList args{line, sVISATestInstrumentName, linkIndex_, QString(), traits_.label};
        const auto result = CallTransport(QStringLiteral("VISASend"), args);
        StoreResult(result);
        return result ? args.value(3).toString() : QString();
    };

    if (gpibTest) {
        CommsTestLine(0, QStringLiteral("Setting up the Comms for IEEE : Address ") + port, false);
        open();
        if (VisaError_ != 0) {
            CommsTestLine(1, QStringLiteral("Unable to Initialize the GPIB Card"), true);
            return;
        }
        CommsTestLine(1, QStringLiteral("GPIB Card initialisation sucessful"), false);
        CommsTestLine(2, QStringLiteral("Attempting to talk to the ") + traits_.label
                             + QStringLiteral(" at Address ") + port,
                      false);
        const QString reply = identify(QStringLiteral("*IDN?\r\n"));
        JudgeIdentity(reply, QStringLiteral("Communications Test has Passed"),
                      QStringLiteral("Communications Test has Failed"));
    } else {
        CommsTestLine(0, QStringLiteral("Setting up the Comm Port ") + port, false);
        SetSerialParameters(sTestBaudrate, sTestParity, sTestStopbits, sTestDatabits);
        open();
        if (VisaError_ != 0) {
            CommsTestLine(1, QStringLiteral("Unable to Initialize the comm port"), true);
            return;
        }
        CommsTestLine(1, QStringLiteral("Comm port initialisation sucessful"), false);
        SetReadTimeout(3000);
        CommsTestLine(2, QStringLiteral("Attempting to talk to the ") + traits_.label
                             + QStringLiteral(" on Commport ") + port,
                      false);
        const QString reply = identify(QStringLiteral("*IDN?") + Terminator());
        JudgeIdentity(reply, QStringLiteral("Comms Test has Passed"),
                      QStringLiteral("Comms Test has Failed"));
    }

    // Back to the driver's own link type, on a new transport of the kind it had.
    CommsType_ = savedType;
    auto transport = acdriver::CreateTransport(savedClass);
    if (!transport)
        transport = acdriver::CreateTransport(acdriver::TransportClassFor(savedType, QString()));
    SetTransport(std::move(transport));
    linkIndex_ = savedIndex;
}
