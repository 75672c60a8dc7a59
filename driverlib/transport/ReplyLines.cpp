#include "driverlib/transport/ReplyLines.h"

void ReplyLines::Add(const QString& chunk)
{
    for (const QChar c : chunk) {
        const bool lineFeed = c == QLatin1Char('\n');
        if (lineFeed && afterCr_) {
            afterCr_ = false;
            // The LF of a CR LF stays with its line; that of a line taken
            // or dropped before is no part of what follows.
            if (!ends_.isEmpty() && ends_.last() == text_.size()) {
                text_ += c;
                ++ends_.last();
            }
            continue;
        }
        text_ += c;
        afterCr_ = c == QLatin1Char('\r');
        if (afterCr_ || lineFeed)
            ends_.append(text_.size());
    }
}

QString ReplyLines::First() const
{
    return ends_.isEmpty() ? QString() : text_.left(ends_.first());
}

void ReplyLines::DropFirst()
{
    if (ends_.isEmpty())
        return;
    const qsizetype cut = ends_.takeFirst();
    text_.remove(0, cut);
    for (qsizetype& end : ends_)
        end -= cut;
}
