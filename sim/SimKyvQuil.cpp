/*
 * Answers a power-quality generator's command lines, keeps the waveform table and selected number
 * they set, and switches to a record loader on ":FLASH". Respond handles lines in command mode;
 * the loader function takes the raw bytes until the end record or LeaveLoader brings commands
 * back. Both work on members guarded by the instrument's lock, which the getters take too.
 */
#include "sim/SimKyvQuil.h"

#include <mutex>

namespace sim {

SimKyvQuil::SimKyvQuil()
{
    SetSplitAtAnyOf("\r\n");
    SetErrorQuery(QByteArray()); // the generator answers its queue itself
}

void SimKyvQuil::SetIdentity(const QByteArray& identity)
{
    std::lock_guard lock(Mutex());
    identity_ = identity;
}

void SimKyvQuil::PushErrorReply(const QByteArray& entry)
{
    std::lock_guard lock(Mutex());
    errorReplies_.append(entry);
}

QByteArray SimKyvQuil::SelectedNumber() const
{
    std::lock_guard lock(Mutex());
    return selectedNumber_;
}

void SimKyvQuil::SetRecordFailure(int failAt, const QByteArray& answer)
{
    std::lock_guard lock(Mutex());
    loader_.SetFailure(failAt, answer);
}

QByteArray SimKyvQuil::Loaded() const
{
    std::lock_guard lock(Mutex());
    return loader_.Loaded();
}

QByteArray SimKyvQuil::AfterEnd() const
{
    std::lock_guard lock(Mutex());
    return loader_.AfterEnd();
}

int SimKyvQuil::RecordCount() const
{
    std::lock_guard lock(Mutex());
    return loader_.RecordCount();
}

QList<int> SimKyvQuil::TableCodes() const
{
    std::lock_guard lock(Mutex());
    return table_;
}

// Leaves loader_ untouched, so Loaded() and RecordCount() still tell what arrived. SetRawLoader
// takes the lock itself.
void SimKyvQuil::LeaveLoader()
{
    SetRawLoader({});
}

std::optional<QByteArray> SimKyvQuil::Respond(const QByteArray& message)
{
    std::lock_guard lock(Mutex());
    const QByteArray line = message.trimmed();
    if (line == ":SYST:ERR?")
        return errorReplies_.isEmpty() ? QByteArray("0,\"No error\"") : errorReplies_.takeFirst();
    if (line == "*IDN?")
        return identity_;
    if (line == "MEM:DEL")
        table_.clear();
    if (line.startsWith("MEM:DATA ")) {
        const QByteArray codes = line.mid(9);
        // Each full group of four hex digits adds one code to those already held: "MEM:DATA
        // 00FF0800" appends 255 and 2048. One to three digits left at the end are dropped.
        for (qsizetype i = 0; i + 4 <= codes.size(); i += 4)
            table_ << codes.mid(i, 4).toInt(nullptr, 16);
    }
    if (line == ":FLASH") {
        loader_.Reset();
        SetRawLoader([this](const QByteArray& bytes) {
            // The answers are held in a local, so the last record is still answered after the
            // loader clears itself.
            const QByteArray answers = loader_.Take(bytes);
            if (loader_.Ended())
                SetRawLoader({}); // back to commands after type 255
            return answers;
        });
        return std::nullopt;
    }
    if (line == ":INST:NSEL?")
        return selectedNumber_;
    // The number stays text, so "002" comes back with its zeros. The line then goes on to the base
    // class, where a script or handler may still answer it.
    if (line.startsWith(":INST:NSEL "))
        selectedNumber_ = line.mid(11);
    if (line == ":INST:SEL?")
        return QByteArray("1");
    if (line == ":INST:CAT:FULL?")
        return QByteArray("\"DCS\",1,\"VARB\",2,\"VARB\",3");
    if (line == ":INST:IDEN?")
        return QByteArray("VARB,2,SN1102,2.04");
    if (line == ":INST:CONF?")
        return QByteArray("CARRIER,VARB,VARB,NONE,NONE");
    if (line == "STAT?")
        return QByteArray("IDLE");
    if (line == ":MEM:TABL:WFMID?")
        return QByteArray("17");
    if (line == ":TRIG:TIM:INT?")
        return QByteArray("0.5");
    if (line == ":SOUR:CURR:LIM:FULL?")
        return QByteArray("25");
    return SimInstrument::Respond(message);
}

} // namespace sim
