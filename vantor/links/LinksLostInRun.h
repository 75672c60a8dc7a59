#pragma once

class QObject;

// A link that the run's error handling closed (its instrument stopped
// answering, a cable came loose) is opened again for the lines the bench
// must still get: the run's stop lines, the close-down's safe lines. The
// common cause is a glitch that is over by then; opening a link sends
// nothing.
namespace lostlinks {

// Whether the driver's link is open now.
bool LinkOpen(QObject* driver);

// Opens the link of `driver` again, whatever closed it; whether it is open
// after. Opening a link sends nothing.
bool ReopenLink(QObject* driver);

// Opens the link of `driver` ("AC source", "AC switch") again when the run
// closed it; the log says, after `who`, for which lines (`lines`) and what
// came of it. Whether the link is open after.
bool ReopenLinkLostInRun(QObject* driver, const char* instrument, const char* who, const char* lines);

} // namespace lostlinks
