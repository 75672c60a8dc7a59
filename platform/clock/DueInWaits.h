#pragma once

#include <QtGlobal>
#include <qnamespace.h>
#include <functional>

// Something the program owes at a time on its clock, whatever it waits for
// then: a caller promised an answer within a time is answered even while
// the program waits on an instrument in a wait that serves no events (a
// stop line's question). Every sleep on the clock (platform/clock) of the
// thread that made it ends by its time and does it once that time has
// come; so does DoWhatIsDue, which a timer of the window may call. It is
// done once, and never after it dies.
namespace platform {

class DueInWaits {
public:
    DueInWaits(qint64 due, std::function<void()> deed);
    ~DueInWaits();
    DueInWaits(const DueInWaits&) = delete;
    DueInWaits& operator=(const DueInWaits&) = delete;

    bool Done() const { return done_; }

    // Does what the calling thread owes by now.
    static void DoWhatIsDue();
    // The earliest time the calling thread owes something at; the largest
    // qint64 when it owes nothing.
    static qint64 NextDue();

private:
    qint64 due_;
    std::function<void()> deed_;
    Qt::HANDLE thread_;
    bool done_ = false;
};

} // namespace platform
