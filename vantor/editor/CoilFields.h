#pragma once

// The coil fields of power-magnetics tests.

#include <QString>

class CCoil;
class CTestInfo;

// Shows the coil's description, coil factor and switch setting on the Coils
// page, each from its start: a description longer than its field reads
// from its first word, not scrolled to its end.
void ShowCoilFields(const CCoil& coil);

// After a test was loaded: finds the test's coil in CoilList by name (exact
// case), reports a missing coil (the first coil is used instead) or a coil
// factor changed since the test was saved (the current one is taken), fits
// FIELD to the coil and selects the coil in cmbName.
void DisplaySpecialObject();

// Fits FIELD of CurrentTest to coil k of CoilList: the limit is the smaller
// of the coil's maximum (continuous or burst by the test type) and what the
// AC source can drive through the test's coil while the link is open. A
// source maximum current that is not a number counts as a closed link; a
// coil maximum that is not a number leaves FIELD unchanged.
void ChecktheFieldData(int k);

// A FIELD value of the test that the coil and the AC source cannot reach,
// for the selected test type and the source as ChecktheFieldData sees them,
// named with its key and the limit; empty when every value is in reach.
// ChecktheFieldData would lower such a value: a load says so first.
QString FieldBeyondReachOf(const CTestInfo& test);
