#pragma once

#include "vantor/model/CEngine.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <initializer_list>

namespace pqtest {
double TimeOfValue(const QString& id, const QString& value);
} // namespace pqtest

// What the power-quality engines share: the run loop over cycles, events
// and repeats, the abort check, the closing bookkeeping of a step and the
// refusal of a test that cannot run. The AC-switch engines and the AC-source
// engine put their own step and set-up on it.
class PowerQualityEngine : public CEngine {
public:
    // Refuses a test that cannot run, then runs it: the shared start, the
    // engine's set-up, the warm-up and every step; returns when the test is
    // complete, stopped or finished.
    QVariant Run() override;

protected:
    // The check of a whole test made before the first instrument command:
    // error 5 with a message naming the value that cannot be run.
    virtual void RefuseUnrunnableTest() const;
    // The same for one step, made at the start of every step (a single step
    // from the main window included): the values the step itself needs.
    virtual void RefuseUnrunnableStep() const;

    // Both run-state polls are made; true when the member must end (stopped
    // at the first or finished at the second).
    static bool AbortCheck();
    static void Yield();

    // The start of a step: its start times and step number; false when the
    // test has been finished.
    bool BeginStep(qint32 lFirstPulse, qint32 lPulseCount);
    // The step held to its duration (unless failed) and the delay between
    // steps; false when the member must end.
    bool HoldStepAndDelay();
    // The end of a step: the step counter, the step-time measurement, the
    // advance of the run values and their display, the post-step time.
    void FinishStep(qint32 lFirstPulse, qint32 lPulseCount, bool bTimeTaken, qint16 iStepduration);

    [[noreturn]] static void Refuse(const QString& reason);

    // The values a step may read from the numeric parameter over the run:
    // the one it holds now, the one each cycle starts from and, for a ramp,
    // both its ends (every value between them lies between them). Refused
    // when the test has no such parameter, when it is a list of states, or
    // when one of the values is not a number.
    static QStringList NumericRunValues(const QString& id);
    // A time the engine cannot turn into seconds (units that are no
    // periods, milliseconds or seconds) would run as 0 or as another time.
    static void RefuseUnlessTimeUnits(const QString& id);
    // Every value of each parameter, as seconds by the engine's rule (the
    // time rule unless given), must be above 0: a time of 0 would run
    // nothing and still pass.
    using SecondsRule = double (*)(const QString& id, const QString& value);
    static void RefuseUnlessDurations(std::initializer_list<const char*> ids,
                                      SecondsRule seconds = pqtest::TimeOfValue);
    // A voltage the source can be set to: 0 V up to its top range
    // (pqtest::kSourceTopRange).
    static void RefuseUnlessSendable(double volts, const QString& value);

private:
    double postStepTime_ = 0;
};

// Small readers of the current test shared by the power-quality engines.
class CTestInfo;
class CRunTime;

namespace pqtest {

// The AC source's top range in volts: no voltage is set above it.
constexpr double kSourceTopRange = 300;

CTestInfo& Test();
CRunTime& RunTime();
// Whether the text equals, or holds, one of the words.
bool OneOf(const QString& text, std::initializer_list<const char*> words);
bool ContainsAny(const QString& text, std::initializer_list<const char*> words);

// The entry of that name of the varied parameter of the same name.
QString RunValue(const QString& id);
QString Units(const QString& id);
// Name of the current state of a list of states.
QString CurrentStateName(const QString& id);
// The general parameter's value text (a missing one raises the test's error).
QString GeneralValue(const QString& name);
// The selected test type's text, upper-cased.
QString SelectedTypeText();
// Seconds of a time variation: periods (or cycles) through the mains period,
// milliseconds and seconds as numbers, anything else 0.
double TimeOf(const QString& id);
// The same for a value text of that variation.
double TimeOfValue(const QString& id, const QString& value);

} // namespace pqtest
