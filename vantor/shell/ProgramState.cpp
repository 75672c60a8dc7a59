#include "vantor/shell/ProgramState.h"

#include "platform/ui/NoOneToAnswer.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/Globals.h"
#include "vantor/editor/EditorTabs.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/model/WorkTurn.h"
#include "vantor/shell/Main.h"
#include "vantor/shell/SystemSignals.h"

void ResetProgramState()
{
    ProgramEnded = false;
    ApplicationLoaded = false;
    // Nor is it closing for the system: an earlier program may have ended
    // on a signal.
    ForgetTheSignalCloseDown();
    ui::SetNoOneToAnswer(false);
    WorkTurn::ProgramStarts();
    // A run of an earlier program would still say who stopped it, and a
    // stop before this program's first run would take that stop's ways.
    MarkRunStopped();
    BeginRunOutcome();
    RunMode = 0;
    RemoteControlActive = false;
    ResetRemoteControlQuit();
    TestChanged = false;
    ReportChanged = false;
    LoadedVariationPages = 0;
}
