#include "vantor/mainwindow/RemoteControlState.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/frmSequencer.h"

bool RemoteControlObjectExists()
{
    return RemoteControlObject() != nullptr;
}

bool SequencerReportFlag()
{
    // Reading the flag loads the sequencer window, without showing it.
    return LoadSequencer()->SequencerReportFlag();
}
