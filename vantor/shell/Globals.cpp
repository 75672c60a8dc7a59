/*
 * Gives the program's shared state its starting values and fixes the product, version and
 * settings-file names; both object references start null.
 */
#include "vantor/shell/Globals.h"

int RunState = 0;
int RunMode = 0;
bool TestChanged = false;
bool ReportChanged = false;
bool TestFailed = false;
bool CommunicationsOpen = false;
bool RemoteControlActive = false;
bool ApplicationLoaded = false;
int LanguageOffset = 16;

std::shared_ptr<CSetupParameters> SetupParameters;
QPointer<QWidget> Pulse1;

const QString ProductName = QStringLiteral("Vantor");
const QString ProductCode = QStringLiteral("Tavo");
// frmSplash shows what follows the last space, so the number must stay last.
const QString VersionText = QStringLiteral("Vantor Ver 6.00");
const QString SettingsFileName = QStringLiteral("VANTOR.INI");
const QString DefinitionsFileName = QStringLiteral("CONFTAVO.INI");
const QString PhaseToPhaseFileName = QStringLiteral("TavoPtoP.INI");
