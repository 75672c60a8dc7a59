#pragma once

#include "sim/SimInstrument.h"
#include "sim/SimScopeWaveform.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace sim {

// A simulated Tektronix TDS oscilloscope: identity, the event status and
// event queue registers, the set-up commands (kept as the instrument holds
// them, SCPI paths resolved), the scale queries and "WAVF?", which answers
// the waveform the test set as one line: the preamble with the waveform
// identifier (scale text and point count), the X increment, "YOFF" and the
// ":CURVE" values.
//
// Several commands may share a message, separated by ";"; their replies are
// joined with ";". A query the instrument does not know gets no reply.
class SimTektronixScope : public SimInstrument {
public:
    SimTektronixScope();

    // The reply to "*IDN?" (default "TEKTRONIX,TDS 620B,0,CF:91.1CT FV:v2.1").
    void SetIdentity(const QByteArray& identity);
    // The reply to "*ESR?" (default 0).
    void SetEventStatus(int value);
    // Queues one entry for ":ALLEV?". Its reply holds a 16-character prefix,
    // then the code and the text; an empty queue answers code 0.
    void PushEvent(int code, const QString& text);
    void SetWaveform(const SimScopeWaveform& waveform);
    // The replies to this query become available `milliseconds` after it
    // came (current clock); 0: at once.
    void SetLateReply(const QByteArray& query, int milliseconds);

    // A set-up value as the instrument holds it ("DAT:STOP" -> "150000");
    // empty when never set. Headers as they came, with the SCPI path.
    QString Setting(const QString& header) const;
    // How many times a query came (any case, without the leading ":").
    int QueryCount(const QByteArray& query) const;

    // The "WAVF?" reply for the waveform held now.
    QByteArray WaveformReply() const;

protected:
    // The older instruments answer "WAVF?" in the shorter layout.
    explicit SimTektronixScope(bool olderLayout);

    std::optional<QByteArray> Respond(const QByteArray& message) override;

private:
    std::optional<QByteArray> Query(const QByteArray& header);
    QByteArray EventReply();

    bool olderLayout_ = false;
    QByteArray identity_ = "TEKTRONIX,TDS 620B,0,CF:91.1CT FV:v2.1";
    int eventStatus_ = 0;
    QList<QPair<int, QString>> events_;
    SimScopeWaveform waveform_;
    QMap<QByteArray, int> late_;
    QMap<QString, QString> settings_;
    QMap<QByteArray, int> queries_;
};

} // namespace sim
