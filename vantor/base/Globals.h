#pragma once

#include <QPointer>
#include <QString>
#include <QObject>
#include <QWidget>
#include <array>
#include <memory>

// The main program's shared state: the state words and one reference to
// each shared object. Each object has one creator; everyone else reads the
// reference at each use.

class CSetupParameters;
class CTestInfo;
class CTime;
class CTimeModes;
class CEngine;
class CRunTime;
class CCoils;

class CReportInfo;

extern int RunState;  // 0 stopped, 1 running, 3 finished, 4 paused; read as CurrentRunPhase()
extern int RunMode;   // 0 single step, 1 continuous, 2 step by step, 3 finished
extern bool TestChanged;
extern bool ReportChanged;
extern bool TestFailed;
extern bool CommunicationsOpen;
extern bool RemoteControlActive;
extern bool ApplicationLoaded;
// True once the system has asked the program to end (a signal): the close
// runs as under automation, with no question to the operator.
extern bool ClosingForTheSystem;
extern int LanguageOffset; // always 16: the English block of the texts

extern std::shared_ptr<CSetupParameters> SetupParameters;

// The main window, once it exists.
class Pulse1Form;
extern QPointer<Pulse1Form> Pulse1;

extern const QString ProductName;      // "Vantor"
extern const QString ProductCode;      // "Tavo"
extern const QString VersionText;      // "Vantor Ver 6.00"
extern const QString SettingsFileName; // "VANTOR.INI"
extern const QString DefinitionsFileName;
extern const QString PhaseToPhaseFileName;

// The test being edited and run, and its timing (created together by the
// editor builder; a loaded test file replaces both).
extern std::shared_ptr<CTestInfo> CurrentTest;
extern std::shared_ptr<CTime> TestTiming;
// The time modes the selected test type offers; InitialWarmupModes is null
// when the type has no warm-up.
extern std::shared_ptr<CTimeModes> TestDurationModes;
extern std::shared_ptr<CTimeModes> StepDurationModes;
extern std::shared_ptr<CTimeModes> StepDelayModes;
extern std::shared_ptr<CTimeModes> InitialWarmupModes;
// The engine of the selected test type, and the run-time bookkeeping.
extern std::shared_ptr<CEngine> ActiveEngine;
extern std::shared_ptr<CRunTime> TestRunTime;
// Measured mains frequency in hertz; 0 until known.
extern float MainsFrequency;

// The coil database (subsystem 7): the list in use, null until it is first
// loaded, and the name of its file in the settings directory.
extern std::shared_ptr<CCoils> CoilList;
extern const QString CoilsFileName; // "COILS.INI"


// The report (made by InitReportInfo) and whether the report view holds the
// results table of the last run, whose log a report save then writes.
extern std::shared_ptr<CReportInfo> CurrentReport;
extern bool FullReportAvailable;
// --- Instrument links and their messages.
class CCommunications;
// The owner of the two driver objects; replaced at every configuration.
// Callers that make a driver call keep their own copy of the reference, so a
// configuration run nested inside the call never destroys a running driver.
extern std::shared_ptr<CCommunications> Communications;
// The configured system: an automation object read by member name (Count,
// Item, SystemType, and the items' IDNumber, PulseDescription, ...). Created
// once at start-up and filled by every configuration.
extern std::shared_ptr<QObject> ConfiguredSystem;
// The result text of the current pulse, written into the temporary results
// log ("PASS", "FAIL", or a text beginning "ABORTED : ").
extern QString PulseResultText;
// The program's command line after the program's name ("/DDE" when another
// program started it); set by the start-up.
extern QString CommandLine;

// Test preview graph: the graph draws only while this is True (the editor
// clears it around bulk updates of its fields). False at start.
extern bool PreviewRedrawEnabled;

// --- System configuration. ConfiguredSystem (above) is a CTavoSYSTEM; a
// composed pulse-generator system has the shape of CRaskSystem. CDNCoupler
// is the coupling network of a stored composed system, or null. SlotModels
// holds the model code of the unit in each slot of a composed system (0 the
// base unit, 1 to 5 the networks; 10000 an empty slot).
class CCDNCoupler;
extern std::shared_ptr<CCDNCoupler> CDNCoupler;
extern std::array<qint16, 9> SlotModels;

// --- Start-up and user rights. VersionNumber ("6.00") is set by the
// start-up with the other application constants. UserAccessServer is the
// user-access manager, or null when it is not used or could not be created;
// UamMissingReported keeps the "not available" message to once per run.
extern QString VersionNumber;
extern std::shared_ptr<QObject> UserAccessServer;
extern bool UamMissingReported;

// --- Test editor builder. TestEditorBuilding is true while a new test and
// its editor are being built (the editor's handlers then write nothing into
// the test).
extern bool TestEditorBuilding;

// --- Main window. EditorReady: the editor's handlers store what they show
// only while it is True (set by the window's load and activation; cleared
// while a numeric page is written). The sequencer window sets the two
// Sequencer words around a test it runs.
extern bool EditorReady;
extern bool SequencerTestRunning;
extern bool SequencerTestDone;
