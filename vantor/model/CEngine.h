#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// The interface through which the main window drives the engine of the
// selected test type, and through which the test model hands changed run
// values to it; at the same time the carrier of what every engine shares:
// the start of a run, pausing and resuming. An engine derives from it, calls
// CEngine::Run before its own step loop and keeps Pause and ResumeTest.
// Every member returns a value no caller uses.
class CEngine {
public:
    virtual ~CEngine() = default;

    // The start of every run: the run's record begins (status "PASS"),
    // TestFailed is cleared, and unless the run is under way already the
    // temporary results log is deleted and the main window's run display
    // starts (the run is under way). An engine's own Run then
    // runs its steps.
    virtual QVariant Run();
    // Programs the instruments for one changed run value ("ALL", "ALL": every
    // run value at once, read from the test). Synchronous; errors propagate.
    virtual QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue);
    virtual QVariant ExecuteSingleStep(qint32 lFirstPulse, qint32& lPulseCount, bool& bTimeTaken,
                                       qint16 iStepduration);
    // Pauses a running (or paused) run: the pause start is taken, the
    // window shows its paused look, the run is paused. Nothing otherwise.
    virtual QVariant Pause();
    virtual QVariant StopTest();
    virtual QVariant LogTheResultsHeader(qint16 FileNumber);
    // Resumes: the run clock is shifted by the pause, the window shows its
    // running look, the run is under way, window events are served 100 ms.
    virtual QVariant ResumeTest();
    virtual QVariant InitializeSequence();
    virtual QVariant Validate();
};
