#pragma once

#include <QString>

class Pulse1Form;

// Test files and printing from the main window's File menu.

// Makes the File-menu entries the frame lacks and connects them; called once
// by the window's constructor.
void BuildFileControls(Pulse1Form* form);

extern bool SavePromptCancelled;
extern int SelectedTypeEntry;
extern QString OpenedFileName;

// The program's save questions are not asked while another program drives
// it (the "/DDE" command line, an automation client).
bool QuietSaveQuestions();
// Asks `prompt` with Yes, No and Cancel before the test (or the report)
// is replaced: No discards it; Yes saves it through its File/Save, and a
// save that wrote no file counts as Cancel, which keeps everything.
enum class SaveAnswer { Discard, Saved, Stay };
SaveAnswer AskToSave(const QString& prompt, bool report);
// The question before a report that holds what no file holds is replaced.
extern const QString kReportChangedQuestion;

void mnuNewPulse_Click(int index);
// True while the New command runs (a list Click it raises makes no second
// new test).
bool NewCommandRunning();
void mnuOpen_Click();
void mnuSave_Click();
void mnuSaveAs_Click();
// The Save command's part for the test, whatever view is current: checks
// the save right and the test, then saves under the test's name, asking
// for a name while the test is untitled. True when a file was written
// (TestChanged is then cleared); a save that wrote nothing leaves the test
// as it was, still changed.
bool SaveTest();
void Save(QString& fileName);
// Who a load is for: the operator is told of a FIELD value beyond the
// coil's reach and the editor lowers it (the test then counts as changed);
// a client's load (automation, the sequencer's run) is refused with that
// text, for the client would run another test than the file's.
enum class LoadFor { Operator, Client };
bool LoadFile(QString& fileName, LoadFor loadFor = LoadFor::Operator);
void mnuPrint_Click(int index);

// True when the selected test type is an internal power-quality type
// ("PQT INTERN") and the test has a varied parameter named like
// "VARIATION".
bool DoesFilecontainVoltageVariations();
// True when a varied parameter of the test is named like "COUPLER".
bool DoesFilecontainCoupler();
