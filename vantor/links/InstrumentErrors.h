#pragma once

#include <QString>
#include <QVariant>

// The operator messages that several parts of the program share, made of
// numbered texts, fixed lines and the caller's text; each shows one modal
// box and then, by its code, ends the run, marks the test aborted or failed,
// or updates the EUT display of the main window. A code without a message
// shows nothing and changes nothing.
//
// The second group asks the instrument for its error queue and turns a
// reported device error into a message, a test status and an EUT state.

// Codes 1 to 3; the run is stopped after the box.
void ShowSequenceError(int code, const QString& text);
// Codes 1 to 6 and 10. Returns the answer for code 2, else 0.
int ShowCommsMessage(int code, const QString& text);
// Codes 1 to 9. Returns the answer, or 0 for a code without a box. Every
// code but 5 stops the run.
QVariant ShowTestSetupWarning(int code, const QString& text);
// Switches the AC source output off, then for codes 1 to 5 shows the box and
// marks the test aborted. Returns an empty value.
QVariant ShowPowerMagneticsError(int code, const QString& first = QString(), const QString& second = QString(),
                                 const QString& third = QString(), const QString& fourth = QString());
// Codes 1 to 4. Returns the answer, or 0 for a code without a box. Code 1
// names the coil the test now holds when `second` gives it.
QVariant ShowCoilError(int code, const QString& first = QString(), const QString& second = QString());

// Reads the instrument's error queue; with echo on and a reply, returns its
// class (ClassifyInstrumentError), else an empty value.
QVariant CheckInstrumentError(bool echo);
// The class of an error reply by its leading number: 0, -100, -200 (after
// HandleExecutionError), -300 (also for -360), -310 (after HandleDeviceError);
// 0 for any other. A reply of 0 turns echo off.
int ClassifyInstrumentError(const QString& reply, bool& echo);
QVariant HandleExecutionError(const QString& reply);
void HandleDeviceError(const QString& reply);
// Asks the instrument whether the EUT supply is on and shows it. Errors are
// ignored step by step.
QVariant QueryEUTPowerStatus();

