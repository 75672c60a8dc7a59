#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// The knob CWAmps as the power-magnetics set-up fills it: its value, the
// range of its scale, two value marks (pairs 1 and 2) and two pointers
// (2 and 3); the scale is redrawn once everything is set.
struct KnobScale {
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    double valuePair1 = 0;
    double valuePair2 = 0;
    double pointer2 = 0;
    double pointer3 = 0;
};

// What the engines, the waits and the coil routines need of the main window
// Pulse1. The main window sets these hooks when it exists; a hook that is not
// set does nothing (a query answers false), so the engines run without a
// window. Controls are named by their objectName ("cmdGOButton",
// "lblInfo_2", "tmrPauseButton"); the status timer goes through the model's
// EnableStatusTimer hook, the pause loop through SetPauseTestHandler.
struct EngineHooks {
    // Pulse1.StartTest and Pulse1.KillTemporaryFile.
    std::function<void()> StartTest;
    std::function<void()> KillTemporaryFile;
    // The window's verdict shows the run's end as recorded (RunOutcome).
    std::function<void()> ShowRunEnd;
    // The run's report entry, once made, says `now` where it said `before`
    // (a note of the run's record revised after its end).
    std::function<void(const QString& before, const QString& now)> ReviseRunEntry;

    std::function<void(const QString& control, bool visible)> SetVisible;
    std::function<bool(const QString& control)> IsVisible;
    std::function<void(const QString& control, bool enabled)> SetEnabled;
    std::function<void(const QString& control, const QString& caption)> SetCaption;
    // A numbered picture: a bitmap on a button, an icon on picStatus.
    std::function<void(const QString& control, int picture)> SetPicture;
    std::function<void(const QString& timer, int milliseconds)> SetInterval;

    // Pulse1.ShowRunValues for the varied parameter at that index.
    std::function<void(int index)> ShowRunValues;

    // The coil-current knob CWAmps.
    std::function<void(const KnobScale& scale)> SetKnobScale;
    std::function<void(double value)> SetKnobValue;

    // The coil panel: picCoilHolder shown, cmbName emptied and filled with
    // these names; and the selection of entry k (from 0), which runs the
    // list's selection handler.
    std::function<void(const QStringList& names)> FillCoilNames;
    std::function<void(int entry)> SelectCoilName;

    // The preview graph (DrawPulseGraph).
    std::function<void(bool redraw, bool forRun, qint32 step, qint16& changed)> DrawPulseGraph;
};

EngineHooks& EngineWindowHooks();

// Small callers of the hooks: each does nothing when its hook is not set.
namespace enginewindow {
void SetVisible(const QString& control, bool visible);
bool IsVisible(const QString& control);
void SetEnabled(const QString& control, bool enabled);
void SetCaption(const QString& control, const QString& caption);
void SetPicture(const QString& control, int picture);
void SetInterval(const QString& timer, int milliseconds);
void EnableStatusTimer(bool enabled);
void ShowRunValues(int index);
void DrawPulseGraph(qint32 step);
} // namespace enginewindow
