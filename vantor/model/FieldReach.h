#pragma once

#include <QString>
#include <optional>

class CCoil;
class CTestInfo;
class CVariation;

// How far the chosen coil and source reach in field strength, and the
// values of a test's FIELD beyond it. The editor fits its limits to this,
// the power-magnetics run refuses a value beyond it: both hold the same rule.

// The largest field strength: the coil's continuous or burst maximum,
// rounded, or less when the source's current (its MaxCurrent, when known)
// times the coil factor `factor` gives less, rounded down: a field within
// the limit never asks for more current than the source gives. Nothing when the maximum is
// not a number: then there is no limit.
std::optional<double> FieldLimit(const CCoil& coil, const QString& factor, bool continuous,
                                 std::optional<double> sourceMaxCurrent);

// The first of FIELD's run values (the initial, current and run values, and
// the final one of a ramp) above the limit, named with its key and the limit:
// "FIELD Initial=30 A/m is above 19 A/m, ..."; empty when all are in reach.
QString FieldBeyondReach(const CVariation& field, double limit, const QString& coilName);

// The limit for a whole test: its coil as the coil database holds it (the
// test's own copy when the database has no coil of that name), with the
// test's coil factor. Nothing when the test has no coil or no limit.
std::optional<double> FieldLimit(const CTestInfo& test, bool continuous, std::optional<double> sourceMaxCurrent);

// FieldBeyondReach for a whole test, against that limit. Empty when the test
// has no coil, no FIELD or no limit.
QString FieldBeyondReach(const CTestInfo& test, bool continuous, std::optional<double> sourceMaxCurrent);

// Puts each FIELD value of the test beyond that limit at the limit, the
// nearest field the coil and the source give. The limit with FIELD's units
// ("19 A/m") when a value was lowered, else empty.
QString LowerFieldIntoReach(CTestInfo& test, bool continuous, std::optional<double> sourceMaxCurrent);

// Sets FIELD's maximum to the limit and puts each value above it at the
// value given: the final value of a ramp at `final`, the others at
// `others`.
void LowerFieldValues(CVariation& field, double limit, const QString& final, const QString& others);
