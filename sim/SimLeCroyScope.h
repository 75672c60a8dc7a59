#pragma once

#include "sim/SimInstrument.h"
#include "sim/SimScopeWaveform.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace sim {

// A simulated LeCroy oscilloscope: identity, "CHDR OFF", "*ESR?", the scale
// query and the inspect queries of channel 1. "C1:INSPECT? 'SIMPLE'" answers
// the waveform's values between double quotes, one blank before each value
// and one more after a positive one, at most six values to a line, each line
// ending directly after a value, so that a reader taking one line per bus
// read needs a sixth of the point count of reads and finds the closing quote
// in the last one.
class SimLeCroyScope : public SimInstrument {
public:
    SimLeCroyScope();

    // The reply to "*IDN?" (default "LECROY,9354AM,935400123,8.1.0").
    void SetIdentity(const QByteArray& identity);
    void SetWaveform(const SimScopeWaveform& waveform);
    // The gain text of "FIXED_VERT_GAIN" is the waveform's scale text; the
    // time per division of "TIMEBASE" is set here (default "10_US/DIV").
    void SetTimebaseText(const QByteArray& text);
    // The replies to this query come `milliseconds` late (current clock).
    void SetLateReply(const QByteArray& query, int milliseconds);

    // How many times a query came, compared without regard to case.
    int QueryCount(const QByteArray& query) const;
    bool HeadersOff() const;

    // The reply to "C1:INSPECT? 'SIMPLE'" for the waveform held now.
    QByteArray SimpleReply() const;

protected:
    std::optional<QByteArray> Respond(const QByteArray& message) override;

private:
    static QByteArray InspectLine(const QByteArray& name, const QByteArray& value);
    std::optional<QByteArray> Inspect(const QByteArray& name) const;

    QByteArray identity_ = "LECROY,9354AM,935400123,8.1.0";
    QByteArray timebase_ = "10_US/DIV";
    SimScopeWaveform waveform_;
    QMap<QByteArray, int> late_;
    QMap<QByteArray, int> queries_;
    bool headersOff_ = false;
};

} // namespace sim
