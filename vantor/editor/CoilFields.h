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
// case), reports a missing coil (the first coil is used instead, and named)
// or a coil factor changed since the test was saved (the current one is
// taken), fits FIELD to the coil and selects the coil in cmbName.
void DisplaySpecialObject();

// Fits FIELD of CurrentTest to coil k of CoilList: the limit is the smaller
// of the coil's maximum (continuous or burst by the test type) and what the
// AC source can drive through the test's coil while the link is open. A
// source maximum current that is not a number counts as a closed link; a
// coil maximum that is not a number leaves FIELD unchanged.
void ChecktheFieldData(int k);

// A FIELD value of the test that the coil and the AC source cannot reach,
// for the test's own type and the source as ChecktheFieldData sees them,
// named with its key and the limit; empty when every value is in reach.
// ChecktheFieldData would lower such a value: a load says so first.
QString FieldBeyondReachOf(const CTestInfo& test);

// Puts the test's FIELD values beyond that reach at the reach, the nearest
// field the bench gives. The reach with FIELD's units ("19 A/m") when a
// value was lowered, else empty.
QString LowerFieldIntoReachOf(CTestInfo& test);

// The test's coil against the coil database: a coil the database does not
// hold (by name, exact case) or a coil factor other than the database's,
// named with the test file's key and the database's value. Empty when the
// database holds the coil as the test has it, the test has no coil or the
// database no coil.
QString CoilOutsideDatabase(const CTestInfo& test);

// Makes the test hold its coil as the database holds it and tells the
// operator what it now holds: the database's first coil for a coil it does
// not hold, the database's coil factor for another. False when the test
// held it so already.
bool FitCoilToDatabase(CTestInfo& test);
