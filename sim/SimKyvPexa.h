#pragma once

#include "sim/RecordLoader.h"
#include "sim/SimInstrument.h"

#include <QByteArray>
#include <QList>

namespace sim {

// A simulated older power-quality generator. Lines end with CR (serial) or
// CR LF (GPIB); replies end with CR. On the serial link it frames every
// exchange with XOFF and XON (SetXonXoffFraming). It answers "*IDN?" with
// its identity (default "Kyv,KYVPEXA 2,SN0311,1.75 KEBU 3902"; "Firmware
// not loaded" after SetFirmwareMissing), its queries with fixed replies,
// "DIAG?" with three lines, and ":SYST:ERR?" with the raw entries queued by
// PushErrorReply (then 0,"No error").
class SimKyvPexa : public SimInstrument {
public:
    SimKyvPexa();

    void SetIdentity(const QByteArray& identity);
    void SetFirmwareMissing(bool missing);
    void PushErrorReply(const QByteArray& entry);

    // ---- the loader
    // "%DOWNLOAD" is answered by ACK (6), by "2", a text and ACK, or not at
    // all.
    // After an ACK the generator takes records (type, length n, n + 1 data
    // bytes; type 255 last) and answers each with ACK, or with `answer`
    // from record number `failAt` (1-based) on.
    void SetDownloadAnswer(DownloadAnswer answer);
    void SetRecordFailure(int failAt, const QByteArray& answer);
    // Every record byte taken, in order; and what came after type 255.
    QByteArray Loaded() const;
    QByteArray AfterEnd() const;
    int RecordCount() const;
protected:
    std::optional<QByteArray> Respond(const QByteArray& message) override;

private:
    QByteArray identity_ = "Kyv,KYVPEXA 2,SN0311,1.75 KEBU 3902";
    bool firmwareMissing_ = false;
    QList<QByteArray> errorReplies_;

    DownloadAnswer downloadAnswer_ = DownloadAnswer::Ack;
    RecordLoader loader_;
};

} // namespace sim
