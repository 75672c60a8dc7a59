/*
 * Turns RunState into the answer a running test acts on: 0 and 3 come back as they are, other
 * values as 1, and 4 first holds the caller until the pause is over.
 */
#include "vantor/engines/CheckTestState.h"

#include "vantor/shell/Globals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

std::function<void()>& PauseTestHandler()
{
    static std::function<void()> handler;
    return handler;
}

bool IsPaused() { return RunState != 0 && RunState != 1 && RunState != 3; }

// Blocks until a window event arrives (or a short wake-up passes), so the
// pause costs no processor time.
void WaitForEvents()
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(50);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

void SetPauseTestHandler(std::function<void()> handler) { PauseTestHandler() = std::move(handler); }

qint16 CheckTestState()
{
    switch (RunState) {
    case 0:
        return 0;
    case 3:
        return 3;
    case 4:
        if (PauseTestHandler()) {
            PauseTestHandler()();
        } else {
            // Handling events lets RunState change meanwhile. A pause ended by 0 or 3 still
            // returns 1; the next call reports that state.
            while (IsPaused())
                WaitForEvents();
        }
        return 1;
    default:
        return 1;
    }
}
