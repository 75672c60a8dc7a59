/*
 * Defines the state that the program's parts share, with its starting values. The variables are
 * plain and carry no lock, so other threads need a published copy such as RemotecontrolSnapshot
 * keeps. The shared pointers start null and must be set before use.
 */
#include "vantor/base/Globals.h"

int RunState = 0;
int RunMode = 0;
bool TestChanged = false;
bool ReportChanged = false;
bool TestFailed = false;
bool CommunicationsOpen = false;
bool RemoteControlActive = false;
// RemotecontrolSnapshot::Refresh copies this into an atomic for the threads that answer clients.
bool ApplicationLoaded = false;
bool ClosingForTheSystem = false;
int LanguageOffset = 16;

std::shared_ptr<CSetupParameters> SetupParameters;
// Does not own the form; it turns null by itself when the form is deleted.
QPointer<Pulse1Form> Pulse1;

const QString ProductName = QStringLiteral("Vantor");
const QString ProductCode = QStringLiteral("Tavo");
const QString VersionText = QStringLiteral("Vantor Ver 6.00");
const QString SettingsFileName = QStringLiteral("VANTOR.INI");
const QString DefinitionsFileName = QStringLiteral("CONFTAVO.INI");
const QString PhaseToPhaseFileName = QStringLiteral("TavoPtoP.INI");

std::shared_ptr<CTestInfo> CurrentTest;
std::shared_ptr<CTime> TestTiming;
std::shared_ptr<CTimeModes> TestDurationModes;
std::shared_ptr<CTimeModes> StepDurationModes;
std::shared_ptr<CTimeModes> StepDelayModes;
std::shared_ptr<CTimeModes> InitialWarmupModes;
std::shared_ptr<CEngine> ActiveEngine;
std::shared_ptr<CRunTime> TestRunTime;
float MainsFrequency = 0;

// The coil database (subsystem 7).
std::shared_ptr<CCoils> CoilList;
const QString CoilsFileName = QStringLiteral("COILS.INI");

std::shared_ptr<CReportInfo> CurrentReport;
bool FullReportAvailable = false;

// --- Instrument links and their messages.
std::shared_ptr<CCommunications> Communications;
std::shared_ptr<QObject> ConfiguredSystem;
QString PulseResultText = QStringLiteral("PASS");
QString CommandLine;

// Test preview graph.
bool PreviewRedrawEnabled = false;

// --- System configuration.
std::shared_ptr<CCDNCoupler> CDNCoupler;
// The braces set the nine entries to zero; valid indexes are 0 to 8.
std::array<qint16, 9> SlotModels{};

// --- Start-up and user rights.
QString VersionNumber;
std::shared_ptr<QObject> UserAccessServer;
bool UamMissingReported = false;

// --- Test editor builder.
bool TestEditorBuilding = false;

// --- Main window.
bool EditorReady = false;
// TestSequencer1_RunTestFile sets this and clears SequencerTestDone before it loads the file, then
// reverses both at its end. A refused start changes neither.
bool SequencerTestRunning = false;
bool SequencerTestDone = false;
