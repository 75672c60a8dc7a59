#pragma once

#include <QString>

// The optional user rights on the main window: when [GENERAL] UAM of the
// settings file is "TRUE" (and "NOUAM" is not on the command line), the
// user-access manager says which of three groups of controls are enabled:
// editing the test (bit 1), saving it (bit 2) and running it (bit 4). The
// rights are asked anew at every step; nothing is cached. A query that fails
// disables its group.

// Creates the user-access manager when the settings ask for it, then
// applies the rights. Called once at start-up.
void InitialiseUserAccessManager();

// Applies the rights to the three groups. A user without rights ends the
// program (the bench is put safe first).
void ApplyUserRights();
void ApplyEditRights();
void ApplySaveRights();
void ApplyRunRights();

// Message 1 (no rights: the program ends), 2 (not logged on) or 3 (manager
// not available); another number does nothing. The text is not used.
void ShowUserAccessMessage(int number, const QString& unused = QString());

// The checks the run and save commands make before they act, whatever way
// the command came (button, menu, automation, sequencer): they apply the
// rights anew and return whether the command's group may act. True when the
// rights are not in use.
bool CheckEditRights();
bool CheckSaveRights();
bool CheckRunRights();
