#pragma once

// The state lists of the editor pages. An entry of a selected list shows a
// state's name through the number format "######0" (40.0 shows as 40) and
// keeps the exact name as its data; any number of states may be selected.

#include <QString>

class QListWidget;

// Appends a state to a state list: shown formatted, its exact name kept as
// the entry's data.
void AddStateEntry(QListWidget* list, const QString& name);

// Takes the selected list of state page `page` into the test: the page's
// variation is made again from its entries (a name given twice is held
// once), or from a default state when the list is empty ("0" in "%" on page
// 1, "Phase A" elsewhere). The list then shows the states the test holds.
void AddSelectedStates(int page);

// The same for the voltage-variation page and its variation "Variation"
// (default state "0"); names containing "NONE" stay in the test but are not
// listed.
void VariationAddSelectedStates();

// Lists the states of "Variation" on the voltage-variation page, for test
// types that have one.
void DisplayVoltageVariationsValues();
