#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// The interface through which the main window drives the engine of the
// selected test type, and through which the test model hands changed run
// values to it. Every member returns a value no caller uses.
class CEngine {
public:
    virtual ~CEngine() = default;

    // Runs the whole test from the current run values; returns when it ends.
    virtual QVariant Run() = 0;
    // Programs the instruments for one changed run value ("ALL", "ALL": every
    // run value at once, read from the test). Synchronous; errors propagate.
    virtual QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue) = 0;
    virtual QVariant ExecuteSingleStep(qint32 lFirstPulse, qint32& lPulseCount, bool& bTimeTaken,
                                       qint16 iStepduration) = 0;
    virtual QVariant Pause() = 0;
    virtual QVariant StopTest() = 0;
    virtual QVariant LogTheResultsHeader(qint16 FileNumber) = 0;
    virtual QVariant ResumeTest() = 0;
    virtual QVariant InitializeSequence() = 0;
    virtual QVariant Validate() = 0;
};
