#pragma once

#include <QString>

// Once the run under way is stopped, nothing more of it reaches an
// instrument: its links refuse every further line of that run, whichever
// driver member was sending (the stop may be served inside a driver call,
// while the transport lets the window's events run at the end of an
// exchange, and the call then goes on). Only the stop lines and the
// close-down's safe lines pass. The drivers ask before each line
// (CCommunications answers their `LineGate`).
namespace runstopgate {

// Why a line due now is refused: the stop of the run under way; empty when
// the line may go out (no run is stopped, or stop or safe lines are being
// sent).
QString LineRefusal();

// While one lives, the lines sent are stop lines or the close-down's safe
// lines: they pass whatever stopped the run.
class StopLinesPass {
public:
    StopLinesPass();
    ~StopLinesPass();
    StopLinesPass(const StopLinesPass&) = delete;
    StopLinesPass& operator=(const StopLinesPass&) = delete;
};

} // namespace runstopgate
