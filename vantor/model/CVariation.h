#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::profile {
class ProfileDocument;
}

// One ramp of a numeric parameter, or one state of a list of states. Every
// value is held as text; the setters keep the ramp consistent (values above
// the maximum refused, start and run values clamped into the ramp, step
// counts recomputed), while the loader and CopyInfo store values as given.
class CVariation {
public:
    void CopyInfo(const CVariation& source);

    QString MinStepValue() const { return minStepValue_; }
    void SetMinStepValue(const QString& value) { minStepValue_ = value; }

    QString Name() const { return name_; }
    void SetName(const QString& value) { name_ = value; }

    qint16 Mode() const { return mode_; }
    void SetMode(int value);

    QString Operation() const { return operation_; }

    QString Units() const { return units_; }
    void SetUnits(const QString& value) { units_ = value; }

    // The number of the initial value (not its text).
    double InitialValue() const;
    QString InitialValueText() const { return initialValue_; }
    void SetInitialValue(const QString& value);

    QString FinalValue() const { return finalValue_; }
    void SetFinalValue(const QString& value);

    QString StepValue() const { return stepValue_; }
    void SetStepValue(const QString& value);

    QString MinValue() const { return minValue_; }
    void SetMinValue(const QString& value);

    QString MaxValue() const { return maxValue_; }
    void SetMaxValue(const QString& value) { maxValue_ = value; }

    bool Float() const { return float_; }
    void SetFloat(bool value) { float_ = value; }

    QString CurrValue() const { return currValue_; }
    void SetCurrValue(const QString& value);

    QString RunValue() const { return runValue_; }
    void SetRunValue(const QString& value);

    QString FailValue() const { return failValue_; }
    void SetFailValue(const QString& value) { failValue_ = value; }

    // "1" while the stored count reads 0 (also when empty).
    QString NumSteps() const;
    QString NumStepsText() const { return numSteps_; }
    void SetNumSteps(const QString& value);

    void CalculateStepValue();

    QString TotalNumSteps() const { return totalNumSteps_; }

    bool RunValueChanged() const { return runValueChanged_; }
    void SetRunValueChanged(bool value) { runValueChanged_ = value; }

    qint16 OptionMode() const { return optionMode_; }
    void SetOptionMode(qint16 value) { optionMode_ = value; }

    // The entry's section of a test file (keys with their trailing blanks).
    void SaveIni(platform::profile::ProfileDocument& document, const QString& parameterSection,
                 int parameterNumber, int entryNumber) const;
    // Stores the file's values as they stand; a whole number that does not
    // fit its field, or an "IsFloat " that is no truth value, raises an error.
    void LoadIni(const platform::profile::ProfileDocument& document, const QString& parameterSection,
                 int parameterNumber, int entryNumber);

private:
    void CalculateNumSteps();
    double Lo() const;
    double Hi() const;
    bool Increasing() const;
    QString StepsFromCurrent() const; // plain text of d / S + 1

    QString name_;
    qint16 mode_ = 0;
    QString operation_;
    QString initialValue_;
    QString finalValue_;
    QString stepValue_;
    QString minStepValue_;
    QString currValue_;
    QString runValue_;
    QString failValue_;
    QString minValue_;
    QString maxValue_;
    bool float_ = false;
    QString units_;
    QString numSteps_;
    QString totalNumSteps_;
    qint16 optionMode_ = 0;
    bool runValueChanged_ = true;
};
