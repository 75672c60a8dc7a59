/*
 * Answers an oscilloscope's identity, status, scale and inspect queries from one stored waveform.
 * Respond lets the base class's scripts and handler go first, then counts the query, sets its
 * delay and picks the reply, with Inspect formatting the waveform's fields. Delays and counts are
 * keyed by the upper-cased command.
 */
#include "sim/SimLeCroyScope.h"

#include <QRegularExpression>
#include <mutex>

namespace sim {

// Holds the lock to the end of the enclosing function. The mutex is recursive, so SimpleReply can
// take it again when Respond already has it.
#define SIM_LOCKED std::lock_guard<std::recursive_mutex> lock(Mutex())

namespace {
constexpr int kValuesPerLine = 6;
}

SimLeCroyScope::SimLeCroyScope()
{
    SetSplitAtAnyOf("\r\n");
    SetReplyTerminator("\r\n");
    waveform_.scaleText = QStringLiteral("5_MV/div");
    waveform_.xIncrement = 1e-8;
    // The values run from -0.002 to 0.004 in steps of 0.001, so the default has negative, zero and
    // positive samples; 60 of them fill ten lines.
    for (int i = 0; i < 60; ++i)
        waveform_.samples.append((i % 7) * 0.001 - 0.002);
}

void SimLeCroyScope::SetIdentity(const QByteArray& identity) { SIM_LOCKED; identity_ = identity; }
void SimLeCroyScope::SetWaveform(const SimScopeWaveform& waveform) { SIM_LOCKED; waveform_ = waveform; }
void SimLeCroyScope::SetTimebaseText(const QByteArray& text) { SIM_LOCKED; timebase_ = text; }
void SimLeCroyScope::SetLateReply(const QByteArray& query, int milliseconds)
{
    SIM_LOCKED;
    late_[query.toUpper()] = milliseconds;
}
int SimLeCroyScope::QueryCount(const QByteArray& query) const { SIM_LOCKED; return queries_.value(query.toUpper()); }
bool SimLeCroyScope::HeadersOff() const { SIM_LOCKED; return headersOff_; }

QByteArray SimLeCroyScope::InspectLine(const QByteArray& name, const QByteArray& value)
{
    return '"' + name.leftJustified(20, ' ') + ": " + value + "  \"";
}

QByteArray SimLeCroyScope::SimpleReply() const
{
    SIM_LOCKED;
    QByteArray reply = "\"";
    const auto& samples = waveform_.samples;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        reply += ' ' + SimScopeWaveform::SampleText(samples.at(i));
        // No line break follows the last value, so the closing quote stays on its line. After a
        // positive sixth value the extra blank opens the next line.
        if ((i + 1) % kValuesPerLine == 0 && i + 1 < samples.size())
            reply += "\r\n";
        if (samples.at(i) > 0)
            reply += ' ';
    }
    return reply + '"';
}

std::optional<QByteArray> SimLeCroyScope::Inspect(const QByteArray& name) const
{
    if (name == "WAVE_ARRAY_COUNT")
        return InspectLine(name, QByteArray::number(waveform_.StatedCount()));
    if (name == "SIMPLE")
        return SimpleReply();
    if (name == "FIXED_VERT_GAIN")
        return InspectLine(name, waveform_.scaleText.toLatin1());
    if (name == "HORIZ_INTERVAL")
        return InspectLine(name, SimScopeWaveform::SampleText(waveform_.xIncrement));
    if (name == "TIMEBASE")
        return InspectLine(name, timebase_);
    return std::nullopt;
}

std::optional<QByteArray> SimLeCroyScope::Respond(const QByteArray& message)
{
    SIM_LOCKED;
    if (auto scripted = SimInstrument::Respond(message))
        return scripted;
    const QByteArray command = message.trimmed().toUpper();
    // Inspect queries end in a quoted name, so "? " marks a query too.
    if (command.endsWith('?') || command.contains("? "))
        queries_[command] += 1;
    // Set for each message that gets here, to 0 without an entry, so it also replaces a delay set
    // earlier through SetReplyDelay.
    SetReplyDelay(late_.value(command));
    if (command == "CHDR OFF") {
        headersOff_ = true;
        return std::nullopt;
    }
    if (command == "*IDN?")
        return identity_;
    if (command == "*ESR?")
        return QByteArray("0");
    if (command.endsWith(":SCALE?"))
        return waveform_.scaleText.toLatin1();
    // Takes INSP and INSPECT, for channel 1 only; the command is already upper case here.
    static const QRegularExpression inspect(QStringLiteral("^C1:INSP(?:ECT)?\\? '([A-Z_]+)'$"));
    const QRegularExpressionMatch match = inspect.match(QString::fromLatin1(command));
    if (match.hasMatch())
        return Inspect(match.captured(1).toLatin1());
    return std::nullopt;
}

} // namespace sim
