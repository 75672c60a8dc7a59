#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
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
class CReportInfo;

extern int RunState;  // 0 stopped, 1 running, 3 finished, 4 paused
extern int RunMode;   // 0 single step, 1 continuous, 2 step by step, 3 finished
extern bool TestChanged;
extern bool ReportChanged;
extern bool TestFailed;
extern bool CommunicationsOpen;
extern bool RemoteControlActive;
extern bool ApplicationLoaded;
extern int LanguageOffset; // always 16: the English block of the texts

extern std::shared_ptr<CSetupParameters> SetupParameters;

// The main window, once it exists.
extern QPointer<QWidget> Pulse1;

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

// The report (made by InitReportInfo) and whether the report view holds the
// results table of the last run, whose log a report save then writes.
extern std::shared_ptr<CReportInfo> CurrentReport;
extern bool FullReportAvailable;
