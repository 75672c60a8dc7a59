#pragma once

#include "sim/RecordLoader.h"
#include "sim/SimInstrument.h"

#include <QByteArray>
#include <QList>

namespace sim {

// A simulated newer power-quality generator: lines end with CR LF (GPIB) or
// CR (serial). It answers "*IDN?" with its identity (default
// "Kyv,CTRRUXO 4,V 2.10,V 3.05,ARB 1,V 1.20,V 1.31,ARB 2,VARB,VARB": the
// carrier, then each card with its boot-code and firmware fields), its status and configuration queries with
// fixed replies, and ":SYST:ERR?" with the raw entries queued by
// PushErrorReply (then 0,"No error"). Every other line is kept and not
// answered.
class SimKyvQuil : public SimInstrument {
public:
    SimKyvQuil();

    void SetIdentity(const QByteArray& identity);
    // One error-queue entry exactly as the generator sends it.
    void PushErrorReply(const QByteArray& entry);
    // After ":FLASH" the carrier's loader takes records one byte at a time
    // and answers each with CR, or with `answer` (possibly nothing) from
    // record number `failAt` on.
    void SetRecordFailure(int failAt, const QByteArray& answer);
    QByteArray Loaded() const;
    QByteArray AfterEnd() const;
    int RecordCount() const;
    // The waveform table as the "MEM:DATA" lines filled it, decoded back
    // to codes (four hexadecimal digits each); "MEM:DEL" empties it.
    QList<int> TableCodes() const;
    // Back to commands without a type-255 record (a power cycle).
    void LeaveLoader();
    // The selected instrument number (":INST:NSEL n"; "?" answers it).
    QByteArray SelectedNumber() const;

protected:
    std::optional<QByteArray> Respond(const QByteArray& message) override;

private:
    QByteArray identity_ = "Kyv,CTRRUXO 4,V 2.10,V 3.05,ARB 1,V 1.20,V 1.31,ARB 2,VARB,VARB";
    QList<QByteArray> errorReplies_;
    QByteArray selectedNumber_ = "001";
    RecordLoader loader_{QByteArray("\r")};
    QList<int> table_;
};

} // namespace sim
