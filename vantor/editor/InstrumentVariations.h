#pragma once

#include <QString>

// The test's variations from the instrument definitions (CONFTAVO.INI). Each
// parameter of the selected test type has a variation definition list in
// the test type's section: entries of a name, a type and that type's fields,
// comma-separated and taken exactly as written.
//   NUMERIC: name,NUMERIC,mode,min,max,initial,final,step,minStep,current,units,float
//   STATE:   name,STATE,state1,state2,...

// The key of parameter `parameter` (from 1) of test type `type`: the
// parameter's name when its first mode's name (upper-cased) contains it;
// name_<source type of the AC source> for an "INSTR_DEFINED" first mode
// (an empty source type is first set to "THREE" in the driver); else
// name_<first mode's name>.
QString VariationKey(int type, int parameter);

// Adds the variations of every parameter of test type `type` to CurrentTest.
void LoadInstrumentVariations(int type);

// Reads the list section/key and adds its variations to CurrentTest; the
// variations the list added get `key` as their INIIdentifier.
void ParseVariationDefinitions(int type, const QString& parameter, int position, const QString& key,
                               const QString& section);

// The variation of one entry; `rest` starts at the entry's type field and is
// shortened as fields are used (the numeric entry leaves its float flag).
void AddNumericVariation(QString& rest, const QString& variationType, const QString& name, int position);
void AddStateVariation(QString& rest, const QString& variationType, const QString& name);

// Replaces the test's variation "Variation" by the default one: a state list
// holding the single state "0".
void AddDefaultVariation(int type);
