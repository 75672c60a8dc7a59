/*
 * Does the arithmetic of a ramp whose start, final, step and current values are held as text. The
 * setters parse the texts, store the new value and rederive what depends on it: in mode 1 the
 * counts follow from the step, in mode 2 the step follows from the total. Loading and copying
 * bypass this and take the stored counts. Each new run value raises a flag that stays up until a
 * caller lowers it.
 */
#include "vantor/model/CVariation.h"

#include "common/NumberText.h"
#include "vantor/model/TestFileValues.h"
#include "vantor/base/Texts.h"

#include <algorithm>
#include <cmath>

using numtext::PlainText;
using numtext::SignedText;
using numtext::Val;

// Lo and Hi order the two ends by size, so clamping and spans work alike for rising and falling
// ramps.
double CVariation::Lo() const { return std::min(Val(initialValue_), Val(finalValue_)); }
double CVariation::Hi() const { return std::max(Val(initialValue_), Val(finalValue_)); }
bool CVariation::Increasing() const { return Val(finalValue_) >= Val(initialValue_); }

// Counts the values still to visit, both ends included: current 4, final 10 and step 2 give 6 / 2
// + 1 = 4 (4, 6, 8, 10). It divides by the step, so callers must rule out a step of 0 first.
QString CVariation::StepsFromCurrent() const
{
    double d = Val(finalValue_) - Val(currValue_);
    if (!Increasing())
        d = std::fabs(d);
    return PlainText(d / Val(stepValue_) + 1);
}

// A step of 0 leaves the earlier counts standing in modes 1 and 2.
void CVariation::CalculateNumSteps()
{
    switch (mode_) {
    case 0:
        numSteps_ = QStringLiteral("1");
        totalNumSteps_ = QStringLiteral("1");
        break;
    case 1:
        if (Val(stepValue_) == 0)
            return;
        totalNumSteps_ = PlainText((Hi() - Lo()) / Val(stepValue_) + 1);
        numSteps_ = StepsFromCurrent();
        break;
    case 2:
        if (Val(stepValue_) == 0)
            return;
        // The total is an input in this mode, so only the remaining count is derived.
        numSteps_ = StepsFromCurrent();
        break;
    default:
        break;
    }
}

// In mode 2 the total counts intervals, not values: 0 to 10 with a total of 5 gives step 2, and
// the count from 0 is then 6. A total of 0 would divide by zero, so the old step stays.
void CVariation::CalculateStepValue()
{
    if (mode_ != 2 || Val(totalNumSteps_) == 0)
        return;
    stepValue_ = PlainText((Hi() - Lo()) / Val(totalNumSteps_));
}

void CVariation::SetMode(int value)
{
    mode_ = static_cast<qint16>(value);
    const double step = Val(stepValue_);
    if (mode_ == 0) {
        numSteps_ = QStringLiteral("1");
    } else if (mode_ == 1) {
        if (step != 0)
            numSteps_ = SignedText((Val(finalValue_) - Val(currValue_)) / step);
    } else if (mode_ == 2) {
        if (step != 0) {
            numSteps_ = SignedText((Val(finalValue_) - Val(currValue_)) / step);
            totalNumSteps_ = PlainText((Val(finalValue_) - Val(initialValue_)) / step);
        }
    }
    // Resource texts 60 to 62 belong to modes 0 to 2; another mode keeps the previous operation
    // text.
    if (mode_ >= 0 && mode_ <= 2)
        operation_ = LoadResString(60 + mode_);
}

double CVariation::InitialValue() const { return Val(initialValue_); }

void CVariation::SetInitialValue(const QString& value)
{
    // The limit is the maximum held at this moment, so a higher maximum has to be set before a
    // start value that needs it. A refused value changes nothing.
    if (Val(value) > Val(maxValue_))
        return;
    initialValue_ = value;
    // The step comes first because the count below divides by it.
    if (mode_ == 2)
        CalculateStepValue();
    CalculateNumSteps();
    if (Val(value) > Val(currValue_))
        currValue_ = value;
}

void CVariation::SetFinalValue(const QString& value)
{
    if (Val(value) > Val(maxValue_))
        return;
    finalValue_ = value;
    if (mode_ == 1) {
        CalculateNumSteps();
    } else if (mode_ == 2) {
        // The last of these calls gives the final count, using the step just derived: with total
        // 5, moving the final value from 10 to 20 over start and current 0 changes the step from 2
        // to 4 and the count is 20 / 4 + 1 = 6. If the span becomes 0, so does the step, and the
        // count of the first call stands.
        CalculateNumSteps();
        CalculateStepValue();
        CalculateNumSteps();
    }
}

void CVariation::SetStepValue(const QString& value)
{
    switch (mode_) {
    case 0:
        stepValue_ = value;
        break;
    case 1:
        // A step longer than the whole span is refused: 12 does not fit a ramp from 0 to 10.
        if (Val(value) > std::fabs(Val(finalValue_) - Val(initialValue_)))
            return;
        stepValue_ = value;
        if (Val(stepValue_) > 0)
            CalculateNumSteps();
        else
            numSteps_ = QStringLiteral("1");
        break;
    case 2:
        // In mode 2 the argument is the number of intervals, not a step size; the step is derived
        // from it.
        totalNumSteps_ = value;
        CalculateStepValue();
        CalculateNumSteps();
        break;
    default:
        break;
    }
}

void CVariation::SetMinValue(const QString& value)
{
    minValue_ = value;
    if (Val(stepValue_) > 0)
        CalculateNumSteps();
    else
        numSteps_ = QStringLiteral("1");
}

void CVariation::SetCurrValue(const QString& value)
{
    currValue_ = value;
    if (Val(currValue_) < Lo())
        currValue_ = PlainText(Lo());
    if (Val(currValue_) > Hi())
        currValue_ = PlainText(Hi());
    // Counting follows the clamping, so it starts from a value inside the ramp: on a ramp from 10
    // down to 2, a given 12 counts from 10.
    CalculateNumSteps();
    runValue_ = currValue_;
    runValueChanged_ = true;
}

// Moves only the run value; the current value and the step counts stay. The flag goes up even when
// the clamped value equals the old one.
void CVariation::SetRunValue(const QString& value)
{
    runValue_ = value;
    if (Val(runValue_) > Hi())
        runValue_ = PlainText(Hi());
    if (Val(runValue_) < Lo())
        runValue_ = PlainText(Lo());
    runValueChanged_ = true;
}

QString CVariation::NumSteps() const
{
    if (Val(numSteps_) == 0)
        return QStringLiteral("1");
    return numSteps_;
}

void CVariation::SetNumSteps(const QString& value)
{
    if (mode_ == 1) {
        numSteps_ = value;
    } else if (mode_ == 2) {
        totalNumSteps_ = value;
        // One more than the intervals, as both ends are visited: 4 over 0 to 10 stores total 4,
        // count 5 and step 2.5.
        numSteps_ = PlainText(Val(value) + 1);
        CalculateStepValue();
    }
}

// Assigns the fields directly, since the setters would clamp, refuse or recompute depending on
// their order.
void CVariation::CopyInfo(const CVariation& source)
{
    name_ = source.Name();
    units_ = source.Units();
    mode_ = source.Mode();
    minValue_ = source.MinValue();
    maxValue_ = source.MaxValue();
    // The start value passes through its number, so its text can change form, unlike the final
    // value's.
    initialValue_ = PlainText(source.InitialValue());
    finalValue_ = source.FinalValue();
    runValue_ = source.RunValue();
    stepValue_ = source.StepValue();
    currValue_ = source.CurrValue();
    numSteps_ = source.NumSteps();
    minStepValue_ = source.MinStepValue();
    failValue_ = source.FailValue();
    operation_ = source.Operation();
    float_ = source.Float();
    runValueChanged_ = true;
}

void CVariation::SaveIni(platform::profile::ProfileDocument& document, const QString& parameterSection,
                         int, int entryNumber) const
{
    using namespace testfile;
    // The entry number makes the section unique within its parameter: entry 3 of "X" is stored in
    // "X STATE 3". LoadIni must build the same name.
    const QString section = parameterSection + QStringLiteral(" STATE ") + PlainWhole(entryNumber);
    IniWriter w(document, section);
    w.Put("Name ", name_);
    w.Put("Operation Mode ", PlainWhole(mode_));
    w.Put("Initial ", initialValue_);
    w.Put("Final ", finalValue_);
    w.Put("Step ", stepValue_);
    w.Put("Current ", currValue_);
    w.Put("Min Value ", Trimmed(minValue_));
    w.Put("Max Value ", Trimmed(maxValue_));
    w.Put("Number of Steps ", numSteps_);
    w.Put("Total Number of Steps ", totalNumSteps_);
    w.Put("Minimum Step Value ", minStepValue_);
    w.Put("Fail Value ", failValue_);
    w.Put("Operation Mode String ", operation_);
    w.Put("Units ", units_);
    w.Put("Run Value ", runValue_);
    w.Put("Option Mode ", PlainWhole(optionMode_));
    w.Put("IsFloat ", float_ ? QStringLiteral("True") : QStringLiteral("False"));
}

void CVariation::LoadIni(const platform::profile::ProfileDocument& document, const QString& parameterSection,
                         int, int entryNumber)
{
    using namespace testfile;
    const QString section = parameterSection + QStringLiteral(" STATE ") + PlainWhole(entryNumber);
    IniReader r(document, section);
    // An error raised by a later read leaves the fields before it already replaced.
    name_ = r.Text("Name ");
    mode_ = r.Integer("Operation Mode ");
    initialValue_ = r.Text("Initial ");
    finalValue_ = r.Text("Final ");
    stepValue_ = r.Text("Step ");
    currValue_ = r.Text("Current ");
    minValue_ = r.Text("Min Value ");
    maxValue_ = r.Text("Max Value ");
    numSteps_ = r.Text("Number of Steps ");
    totalNumSteps_ = r.Text("Total Number of Steps ");
    minStepValue_ = r.Text("Minimum Step Value ");
    failValue_ = r.Text("Fail Value ");
    operation_ = r.Text("Operation Mode String ");
    units_ = r.Text("Units ");
    runValue_ = r.Text("Run Value ");
    // The flag is not stored in the file, so a loaded run value counts as new.
    runValueChanged_ = true;
    optionMode_ = r.Integer("Option Mode ");
    float_ = r.Truth("IsFloat ");
}
