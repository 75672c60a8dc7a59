#pragma once

#include "sim/SimInstrument.h"

#include <QByteArray>
#include <QList>

namespace sim {

// A simulated newer power-quality generator: lines end with CR LF (GPIB) or
// CR (serial). It answers "*IDN?" with its identity (default
// "Kyv,CTRRUXO 4,SN0407,1.31"), its status and configuration queries with
// fixed replies, and ":SYST:ERR?" with the raw entries queued by
// PushErrorReply (then 0,"No error"). Every other line is kept and not
// answered.
class SimKyvQuil : public SimInstrument {
public:
    SimKyvQuil();

    void SetIdentity(const QByteArray& identity);
    // One error-queue entry exactly as the generator sends it.
    void PushErrorReply(const QByteArray& entry);
    // The selected instrument number (":INST:NSEL n"; "?" answers it).
    QByteArray SelectedNumber() const;

protected:
    std::optional<QByteArray> Respond(const QByteArray& message) override;

private:
    QByteArray identity_ = "Kyv,CTRRUXO 4,SN0407,1.31";
    QList<QByteArray> errorReplies_;
    QByteArray selectedNumber_ = "001";
};

} // namespace sim
