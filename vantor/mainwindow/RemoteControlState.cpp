/*
 * Keeps the one shared set of hooks and tests each before calling it, since calling an empty
 * std::function throws.
 */
#include "vantor/mainwindow/RemoteControlState.h"

ApplicationWindowHooks& ApplicationHooks()
{
    // Built on first use, so hooks set during another file's static initialisation find it ready.
    static ApplicationWindowHooks hooks;
    return hooks;
}

bool RemoteControlObjectExists()
{
    return ApplicationHooks().RemoteControlObjectExists && ApplicationHooks().RemoteControlObjectExists();
}

bool ClientRunUnderWay()
{
    return ApplicationHooks().ClientRunUnderWay && ApplicationHooks().ClientRunUnderWay();
}

bool SequencerReportFlag()
{
    // Reading the flag loads the sequencer window, without showing it.
    return ApplicationHooks().SequencerReportFlag && ApplicationHooks().SequencerReportFlag();
}

void TellStopLinesGoOut()
{
    if (ApplicationHooks().StopLinesGoOut)
        ApplicationHooks().StopLinesGoOut();
}
