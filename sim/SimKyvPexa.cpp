/*
 * Answers a power-quality generator's command lines with fixed text and, after a download command,
 * hands the byte stream to a record loader. Respond checks a message for the error queue, identity
 * and download first, then looks in the table of fixed replies, and passes what is left to the
 * base class. The setters and getters share the instrument's lock with Respond, so a test thread
 * can change or read state while a link feeds bytes.
 */
#include "sim/SimKyvPexa.h"

#include <QMap>
#include <mutex>

namespace sim {

SimKyvPexa::SimKyvPexa()
{
    SetSplitAtAnyOf("\r\n");
    SetReplyTerminator("\r");
    SetErrorQuery(QByteArray()); // the generator answers its queue itself
}

void SimKyvPexa::SetIdentity(const QByteArray& identity)
{
    std::lock_guard lock(Mutex());
    identity_ = identity;
}

// Only the "*IDN?" reply changes; identity_ is kept, so passing false brings it back.
void SimKyvPexa::SetFirmwareMissing(bool missing)
{
    std::lock_guard lock(Mutex());
    firmwareMissing_ = missing;
}

void SimKyvPexa::PushErrorReply(const QByteArray& entry)
{
    std::lock_guard lock(Mutex());
    errorReplies_.append(entry);
}

void SimKyvPexa::SetDownloadAnswer(DownloadAnswer answer)
{
    std::lock_guard lock(Mutex());
    downloadAnswer_ = answer;
}

void SimKyvPexa::SetRecordFailure(int failAt, const QByteArray& answer)
{
    std::lock_guard lock(Mutex());
    loader_.SetFailure(failAt, answer);
}

QByteArray SimKyvPexa::Loaded() const
{
    std::lock_guard lock(Mutex());
    return loader_.Loaded();
}

QByteArray SimKyvPexa::AfterEnd() const
{
    std::lock_guard lock(Mutex());
    return loader_.AfterEnd();
}

int SimKyvPexa::RecordCount() const
{
    std::lock_guard lock(Mutex());
    return loader_.RecordCount();
}

// Compares the trimmed line exactly, case included. The built-in answers come before the base
// class, so a reply scripted with SetReply for one of these lines is not used.
std::optional<QByteArray> SimKyvPexa::Respond(const QByteArray& message)
{
    static const QMap<QByteArray, QByteArray> queries = {
        {":INST:IDEN?", "PEXA 2,SN0311"},
        {":SYST:STAT?", "READY"},
        {":INST:LOAD?", "LOADED 4"},
        {":INST:SEL?", "2"},
        {":VOLT?", "150"},
        {":PULSE:TRANS?", "0.000001"},
        {":PULS:WIDTH?", "50E-6"},
        {":TRIG:TIM:INT?", "1.5"},
        {":PULSE:PERIOD?", "0.2"},
        {":SOUR:CURR:LIM:FULL?", "20"},
        {":SOUR:CURR:LIM:AMPL?", "10"},
        {":CURR:LIM:MODE?", "FIXED"},
        {":RES?", "Y"},
        {":CURR:LIM?", "5"},
        {":VOLT:SENS?", "INT"},
        {":SOUR:VOLT:WAV:SEL?", "3"},
        {":SOUR:VOLT:CLAMP:MODE?", "CLAMP"},
        {":SOUR:VOLT:CLAMP:LEVEL:AMPL?", "400"},
        {":LIST:VOLT?", "10,20,30"},
        {":LIST:DWELL?", "1,1,1"},
        {":LIST:COUN?", "3"},
        {"DIAG?", "DIAG 1\rDIAG 2\rDIAG 3"},
    };
    std::lock_guard lock(Mutex());
    const QByteArray line = message.trimmed();
    if (line == ":SYST:ERR?")
        return errorReplies_.isEmpty() ? QByteArray("0,\"No error\"") : errorReplies_.takeFirst();
    if (line == "*IDN?")
        return firmwareMissing_ ? QByteArray("Firmware not loaded") : identity_;
    if (line == "%DOWNLOAD") {
        // The loader talks without XON/XOFF framing.
        SetXonXoffFraming(false);
        if (downloadAnswer_ == DownloadAnswer::Ack) {
            // The ACK goes out through InjectOutput because a returned reply would get a CR
            // appended.
            InjectOutput(QByteArray(1, char(6)));
            loader_.Reset();
            // From here on bytes bypass Respond. Nothing in this class clears the loader, so the
            // mode lasts until SetRawLoader is called with an empty one.
            SetRawLoader([this](const QByteArray& bytes) { return loader_.Take(bytes); });
        } else if (downloadAnswer_ == DownloadAnswer::ErrorReply) {
            // A refusal still carries the ACK the loader always sends.
            InjectOutput("2 Incompatible\r" + QByteArray(1, char(6)));
        }
        return std::nullopt;
    }
    const auto found = queries.constFind(line);
    if (found != queries.constEnd())
        return found.value();
    return SimInstrument::Respond(message);
}

} // namespace sim
