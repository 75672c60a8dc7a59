#pragma once

#include <QString>

// The coil database's routines: loading CoilList from COILS.INI, filling the
// main window's coil-name list, and giving a new power-magnetics test its
// coil.

// Puts a new list into CoilList and loads TOTAL_NUMBER_OF_COILS coils from
// COILS.INI (a missing file or count gives an empty list). A coil held
// elsewhere, such as the current test's, stays alive and unchanged.
void LoadCoils();

// Reads section "COILS<n>" and appends the coil to CoilList; a missing
// section or key gives empty fields.
void LoadCoil(int n);

// Shows the coil panel, fills cmbName with the coils' names in list order
// and selects the first entry, which makes that coil (the list's own
// object) the current test's coil. With no coils the list stays empty and
// the test keeps the coil it has.
void FillCoilNameList();

// Gives CurrentTest a new, empty coil, reloads CoilList and fills the coil
// list, whose first entry then becomes the test's coil.
void CreateCoilSpecialObject();

// Whether tests of the type (its "Pulse Type" text) hold a coil: the
// power-magnetics types, and no other.
bool TypeHoldsCoil(const QString& pulseType);
