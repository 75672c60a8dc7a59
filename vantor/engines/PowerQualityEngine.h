#pragma once

#include "vantor/model/CEngine.h"

#include <QString>
#include <QtGlobal>
#include <initializer_list>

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

    static void Refuse(const QString& reason);

private:
    double postStepTime_ = 0;
};

// Small readers of the current test shared by the power-quality engines.
class CTestInfo;
class CRunTime;

namespace pqtest {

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
// Seconds of a time variation: periods through the mains period, seconds as
// a number, anything else 0.
double TimeOf(const QString& id);

} // namespace pqtest
