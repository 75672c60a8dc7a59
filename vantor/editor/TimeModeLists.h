#pragma once

#include <QString>

class CTimeModes;

// The four time-mode sets of the selected test type, from the definitions
// <InstrumentId>_TIME_TESTDURATION, _TIME_STEPDURATION,
// _TIME_DELAYBETWEENSTEPS and _TIME_INITIAL_WARMUP of [INSTRUMENT_CONFIGURATION]:
//   setName,defaultMode,defaultModeID,defaultOrder, then records of
//   mode,modeID,order,min,max,step,default,units
// A type without a warm-up definition has no InitialWarmupModes.
void LoadTimeModes(int type);

// Fills `set` from one definition; returns its number of modes. A header
// number that is not a number leaves that setting as it was.
int ParseTimeModes(CTimeModes& set, QString text);

// The test's default time settings: each setting's value is the default
// value of its set's default mode, its mode the set's default order. A set
// whose default mode it does not hold leaves that setting as it was; without
// warm-up modes the warm-up and its mode are 0.
void ApplyDefaultTimes();

// The four mode lists of the run-control panel: each lists its set's modes
// (entry data: the mode's identifier) and selects the entry at the position
// of the test's stored mode. The warm-up row is shown only for a type with
// warm-up modes. Then every variation's page shows its values.
void FillTimeModeLists();
void FillTestDurationModes();
void FillStepDurationModes();
void FillDelayModes();
void FillInitialWarmupModes();
