/*
 * Cuts a byte stream into length-prefixed records and answers each one once its last byte is in,
 * keeping any unfinished rest for the next call.
 */
#include "sim/RecordLoader.h"

namespace sim {

RecordLoader::RecordLoader(QByteArray ack)
    : ack_(std::move(ack))
{
}

void RecordLoader::Reset()
{
    started_ = false;
    ended_ = false;
    partial_.clear();
    loaded_.clear();
    afterEnd_.clear();
    records_ = 0;
}

void RecordLoader::SetFailure(int failAt, const QByteArray& failAnswer)
{
    failAt_ = failAt;
    failAnswer_ = failAnswer;
}

QByteArray RecordLoader::Take(const QByteArray& bytes)
{
    if (ended_) {
        afterEnd_ += bytes;
        return QByteArray();
    }
    partial_ += bytes;
    if (!started_) {
        while (!partial_.isEmpty() && (partial_.at(0) == '\r' || partial_.at(0) == '\n'))
            partial_.remove(0, 1);
        if (partial_.isEmpty())
            return QByteArray();
        // From here on a 10 or 13 at the front of partial_ is a record's type byte, no longer a
        // line end to drop.
        started_ = true;
    }
    QByteArray answers;
    while (!ended_ && partial_.size() >= 2) {
        // Type byte, length byte and n + 1 data bytes: length 0 makes 3 bytes, 255 makes 258. The
        // cast keeps lengths above 127 from turning negative.
        const int length = static_cast<unsigned char>(partial_.at(1)) + 3;
        if (partial_.size() < length)
            break;
        const QByteArray record = partial_.left(length);
        partial_.remove(0, length);
        loaded_ += record;
        ++records_;
        answers += failAt_ > 0 && records_ >= failAt_ ? failAnswer_ : ack_;
        if (static_cast<unsigned char>(record.at(0)) == 255) {
            ended_ = true;
            afterEnd_ += partial_;
            partial_.clear();
        }
    }
    return answers;
}

} // namespace sim
