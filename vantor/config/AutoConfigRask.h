#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// The test-type list and New menu of the main window, and the loader of a
// stored composed system (a system list with one record per unit or pulse
// in VANTOR.INI).

// Rebuilds the main window's New menu and appends the listed test types
// (IDNumber 10 and above, or not a number) to cmbPulseList with their
// positions in ConfiguredSystem as item data; selects the first entry (the
// list's click, QComboBox::activated, follows) and shows the system type.
// Every step runs with errors skipped.
void FillPulseListAndMenu();

// Rebuilds ConfiguredSystem, CDNCoupler and SlotModels from the stored
// system (mode 1: [USER_DEFINED_CONFIGURATION], else
// [System_Configuration]); -1 when a system list was found, 0 otherwise.
// A member the configured system lacks ends the load with its error.
int LoadSystemFromIni(int mode);

void ParseSystemList(const QString& text);
bool ParsePulseNetworkRecord(const QString& record, int n);
bool ParsePowerQualityRecord(const QString& record, int n);
void ParseCouplerRecord(const QString& record, int n);
void CountPulseNetworks();
// The number in the two characters after the first underscore; an invalid
// value when the name has none.
QVariant NetworkNumberFromName(const QString& name);
// Characters 4 to 7 of a description's first word.
QString NetworkNameFromDescription(const QString& word);
// The number after the first comma of an instrument reply ("12,345" gives
// 345, "1,2,3" gives 2; none gives 0), rounded half to even; 6 outside 32
// bits.
qint32 ParseValueAfterComma(const QString& reply);
