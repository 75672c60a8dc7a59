#pragma once

#include <QString>

// The test's general parameters from the instrument definitions: the list
// <InstrumentId>_GENERAL_PARAMETERS of [INSTRUMENT_CONFIGURATION] holds pairs
// name,count; each parameter's definition GENERAL_PARAMETERS_<name> in the
// test type's section (upper case) holds
//   name,<count allowed values>,units,value,isFloat,min,max,inputType

void LoadGeneralParameters(int type);

// Adds one general parameter with `count` allowed values. A name the test
// already has, or an allowed value given twice, is left out and the build
// goes on.
void AddGeneralParameter(int type, const QString& name, int count);
