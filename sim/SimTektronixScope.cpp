/*
 * Simulates an oscilloscope that takes several commands in one line, stores settings and answers
 * queries from a held waveform. Respond splits a message at semicolons, resolves each header to
 * its full path, and either stores the value in settings_ or calls Query, which picks the reply or
 * has EventReply or WaveformReply build it. The replies to one message leave joined as a single
 * reply. Settings, counts and delays are keyed by upper-case headers, and the setters and getters
 * share the recursive lock with Respond.
 */
#include "sim/SimTektronixScope.h"

#include "common/NumberText.h"

#include <mutex>

namespace sim {

#define SIM_LOCKED std::lock_guard<std::recursive_mutex> lock(Mutex())

SimTektronixScope::SimTektronixScope()
    : SimTektronixScope(false)
{
}

SimTektronixScope::SimTektronixScope(bool olderLayout)
    : olderLayout_(olderLayout)
{
    // The drivers end lines with CR LF; a serial link may deliver CR only.
    SetSplitAtAnyOf("\r\n");
    SetReplyTerminator("\n");
    // Each default value equals its 1-based position, so a lost or shifted point shows in the
    // data.
    for (int i = 1; i <= 500; ++i)
        waveform_.samples.append(i);
}

void SimTektronixScope::SetIdentity(const QByteArray& identity) { SIM_LOCKED; identity_ = identity; }
void SimTektronixScope::SetEventStatus(int value) { SIM_LOCKED; eventStatus_ = value; }
void SimTektronixScope::PushEvent(int code, const QString& text) { SIM_LOCKED; events_.append({code, text}); }
void SimTektronixScope::SetWaveform(const SimScopeWaveform& waveform) { SIM_LOCKED; waveform_ = waveform; }
// The key has to match the lookup in Respond: the full path with the question mark and without a
// leading colon, such as "WAVF?".
void SimTektronixScope::SetLateReply(const QByteArray& query, int milliseconds)
{
    SIM_LOCKED;
    late_[query.toUpper()] = milliseconds;
}

QString SimTektronixScope::Setting(const QString& header) const
{
    SIM_LOCKED;
    return settings_.value(header.toUpper());
}

int SimTektronixScope::QueryCount(const QByteArray& query) const
{
    SIM_LOCKED;
    QByteArray key = query.toUpper();
    if (key.startsWith(':'))
        key.remove(0, 1);
    return queries_.value(key);
}

QByteArray SimTektronixScope::EventReply()
{
    int code = 0;
    QString text = QStringLiteral("No events to report - queue empty");
    // Each query takes one event, the oldest. The code is read first because takeFirst removes the
    // entry.
    if (!events_.isEmpty()) {
        code = events_.front().first;
        text = events_.takeFirst().second;
    }
    // Characters 17 on hold the code.
    return QByteArray(":ALLEV").leftJustified(16, ' ') + QByteArray::number(code) + ",\"" + text.toLatin1() + "\"";
}

QByteArray SimTektronixScope::WaveformReply() const
{
    SIM_LOCKED;
    const SimScopeWaveform& w = waveform_;
    // The stated count goes into the preamble twice, while the curve below writes every sample
    // held, so the two can differ.
    const QByteArray count = QByteArray::number(w.StatedCount());
    // The source last set with "DAT:SOU" names the channel; until then it is Ch1.
    const QByteArray channel = Setting(QStringLiteral("DAT:SOU")).isEmpty()
        ? QByteArray("Ch1")
        : Setting(QStringLiteral("DAT:SOU")).toLatin1();
    QByteArray reply = ":WFMPRE:BYT_NR 1;ENCDG " + w.encoding.toLatin1() + ";BN_FMT RI;BYT_OR MSB;PT_FMT Y;WFID \""
        + channel + ", DC coupling, " + w.scaleText.toLatin1() + ", 10.00us/div, " + count
        + " points, Sample mode\";NR_PT " + count + ";XUNIT \"s\";XZERO 0.0E+0;XINCR "
        + SimScopeWaveform::SampleText(w.xIncrement) + ";PT_OFF 0;YUNIT \"V\";YMULT 4.0E-3;YOFF "
        + SimScopeWaveform::SampleText(w.yOffset) + ";YZERO 0.0E+0;";
    // The older layout has one more field before the curve.
    if (olderLayout_)
        reply += "BYT_NR 1;";
    reply += ":CURVE ";
    for (qsizetype i = 0; i < w.samples.size(); ++i) {
        if (i > 0)
            reply += ',';
        reply += SimScopeWaveform::SampleText(w.samples.at(i));
    }
    return reply;
}

std::optional<QByteArray> SimTektronixScope::Query(const QByteArray& header)
{
    queries_[header] += 1;
    if (header == "*IDN")
        return identity_;
    if (header == "*ESR")
        return QByteArray::number(eventStatus_);
    if (header == "ALLEV")
        return EventReply();
    if (header == "WAVF")
        return WaveformReply();
    if (header.endsWith(":SCALE"))
        return waveform_.scaleText.toLatin1();
    return std::nullopt;
}

std::optional<QByteArray> SimTektronixScope::Respond(const QByteArray& message)
{
    SIM_LOCKED;
    // A scripted reply answers the whole line: none of its units are then stored or counted.
    if (auto scripted = SimInstrument::Respond(message))
        return scripted;
    QList<QByteArray> replies;
    QByteArray path; // SCPI: a header without ":" continues the previous one's path
    int delay = 0;
    for (QByteArray unit : message.split(';')) {
        // Without the trim, a blank after the semicolon would be taken as the end of an empty
        // header.
        unit = unit.trimmed();
        if (unit.isEmpty())
            continue;
        const bool rooted = unit.startsWith(':');
        if (rooted) {
            unit.remove(0, 1);
            path.clear();
        }
        const qsizetype blank = unit.indexOf(' ');
        QByteArray header = (blank < 0 ? unit : unit.left(blank)).toUpper();
        const QByteArray value = blank < 0 ? QByteArray() : unit.mid(blank + 1).trimmed();
        if (!header.startsWith('*'))
            header = path + header;
        const qsizetype lastColon = header.lastIndexOf(':');
        // Keeps the part up to the last colon for the next unit: in "DAT:SOU CH2;ENC ASCII" the
        // path becomes "DAT:" and the second header "DAT:ENC".
        path = lastColon < 0 || header.startsWith('*') ? QByteArray() : header.left(lastColon + 1);
        if (header.endsWith('?')) {
            header.chop(1);
            // All replies leave as one, so the slowest query sets the delay.
            delay = qMax(delay, late_.value(header + '?'));
            if (auto reply = Query(header))
                replies.append(*reply);
        } else {
            settings_[QString::fromLatin1(header)] = QString::fromLatin1(value);
        }
    }
    SetReplyDelay(delay);
    if (replies.isEmpty())
        return std::nullopt;
    return replies.join(';');
}

} // namespace sim
