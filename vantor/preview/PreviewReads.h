#pragma once

#include <QString>
#include <memory>

class CMultiVariations;
class CTestInfo;
class CTime;
class CVariation;

// The values the preview graph reads, each afresh at every use. A missing
// object or element raises the classic error, which ends the drawing step
// that asked for it.
namespace preview {

CTestInfo& Test();
CTime& Timing();
// The upper-cased test-type text of the current test.
QString TestType();

// The varied parameter of that identifier (error 91 when the key is empty,
// the collection's error when it is absent) and its first entry.
CMultiVariations& Parameter(const QString& identifier);
// The varied parameter at that position (from 1).
CMultiVariations& ParameterAt(int position);
CVariation& FirstEntry(const CMultiVariations& parameter);
// The entry a numeric parameter holds under its own identifier.
CVariation& OwnEntry(const QString& identifier);

// Sequence panel n: the Tag of lblIdentifier(n), the parameter it names,
// and the numeric run value of that parameter's first entry.
QString PanelTag(int n);
CMultiVariations& PanelParameter(int n);
double PanelRunValue(int n);
// The list index of cmbVoltAngle(n).
int RampSelectorIndex(int n);

// The maximum voltage M of the selected test type; error 438 when the type
// has none (the configured types have none).
double SelectedTypeMaxVoltage();

// A polarity text counts as negative when it holds "NEGATIVE" (any case);
// anything else, the empty text included, is positive.
bool IsNegativePolarity(const QString& polarity);

// a / b, raising error 11 for a division by zero and 6 for a result out of
// range, so no infinity reaches a drawing.
double Divide(double a, double b);

} // namespace preview
