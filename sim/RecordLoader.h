#pragma once

#include <QByteArray>

namespace sim {

// The generators' firmware loader: takes ".BIN" records (type, length n,
// n + 1 data bytes; type 255 last) byte by byte and answers each complete
// record, with `ack`, or with `failAnswer` from record number `failAt`
// (1-based) on. Line ends before the first record (those that closed the
// request) are skipped; what comes after type 255 is kept apart.
// Not locked: the owning instrument locks around it.
class RecordLoader {
public:
    explicit RecordLoader(QByteArray ack = QByteArray(1, char(6)));

    void Reset();
    void SetFailure(int failAt, const QByteArray& failAnswer);
    // Takes bytes; returns the answers of the records they completed.
    QByteArray Take(const QByteArray& bytes);

    QByteArray Loaded() const { return loaded_; }
    QByteArray AfterEnd() const { return afterEnd_; }
    int RecordCount() const { return records_; }
    bool Ended() const { return ended_; }

private:
    QByteArray ack_;
    int failAt_ = 0;
    QByteArray failAnswer_;
    bool started_ = false;
    bool ended_ = false;
    QByteArray partial_;
    QByteArray loaded_;
    QByteArray afterEnd_;
    int records_ = 0;
};

} // namespace sim
