#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Reporting of transport failures: the drivers hand the code of their last
// transport call to one of these at their link checks. Nothing here touches
// the link or the driver; the routines only compose and show messages.

// GPIB report: types 20-22 go to ErrCommunicationErrors; otherwise, when the
// ERR bit of the last NI-488.2 status is set, a "GPIB Error" box built from
// ibsta/iberr (shown only when `echo`).
void ProcessTheIEEEError(const QVariant& errorType, const QString& instrument, bool echo,
                         const QString& extra);

// Serial report: always ErrCommunicationErrors (the echo switch has no effect).
void ProcessTheRS232Error(const QVariant& errorType, const QString& instrument, bool echo,
                          const QString& extra);

// One "Communications Error" box per error type (1, 2, 3, 4, 5, 10, 20, 21,
// 22); any other type shows nothing.
void ErrCommunicationErrors(const QVariant& errorType, const QString& instrument,
                            const QString& extra);

// Registers the GPIB status variables with the GPIB driver when they are not
// registered yet; tells the user once when the GPIB driver cannot be loaded.
void RegisterGPIBGlobals();
// Whether the status variables count as registered now.
bool GPIBGlobalsRegistered();
// Forgets the registration and the once-only message (tests).
void ResetGPIBGlobalsRegistration();

// The text ProcessTheIEEEError shows for the current GPIB status (empty when
// the ERR bit is clear).
QString ComposeIEEEErrorText(const QString& instrument);

// The driver's own code for an instrument error code the drivers pass over
// without a message: 0 for none, -100 for -101, -200 for -102, -300 for
// -113, -310 for -110. Any other code has none here: the driver reports it.
std::optional<qint16> KnownInstrumentErrorCode(double code);
