#pragma once

#include "common/VbError.h"

#include <QString>
#include <memory>

class QWidget;

namespace ui {
class WindowTimer;
}

// The run panel's controls as the run-control routines reach them: by their
// names on the main window. Each does nothing (or answers nothing) while the
// window or the control is missing.
namespace runpanel {

// The run panel's pictures by number: bitmaps of the buttons, icons of the
// single-step button and of the status light.
enum Picture {
    kGoIdle = 1110,
    kGoRunning = 1111,
    kStopIdle = 1112,
    kStopPressed = 1113,
    kStepIdle = 1114,
    kStepRunning = 1115,
    kPauseIdle = 1116,
    kPauseLit = 1117,
    kPassTick = 1122,
    kFailCross = 1121,
    kSingleRunning = 3,
    kStatusRunning = 4,
    kStatusIdle = 6,
    kSingleIdle = 8,
};

// The shared object a step needs; its absence is error 91 (no object), which
// a step run with errors ignored skips.
template <typename T>
T& Required(const std::shared_ptr<T>& object)
{
    if (!object)
        throw VbError(91);
    return *object;
}

QWidget* Control(const QString& name);
ui::WindowTimer* Timer(const QString& name);
void SetTimerEnabled(const QString& name, bool enabled);

// The classic Visible of a control: its own flag, whether or not its window
// is shown.
bool IsVisible(const QString& name);
// A running test holds the editing and run controls off through a gate of
// its own, so what it opens again (the end of the run, the pause loop's GO)
// is enabled only where the user's rights, another gate, allow it.
inline constexpr const char* kRunGate = "run";
// A control or menu entry through the run's gate; a timer by its flag.
void SetEnabled(const QString& name, bool enabled);
void SetCaption(const QString& name, const QString& caption);
// A numbered picture: the icon of a button, the picture of a label; the
// number is kept in the control's "Picture" property.
void SetPicture(QWidget* control, int number);
void SetPicture(const QString& name, int number);
// The same, only while the control is visible at this moment.
void SetPictureWhenVisible(const QString& name, int number);

// The flood percentage of percentBar.
int FloodPercent();
void SetFloodPercent(int percent);

// Top and height of a control, in twips.
void PlaceVertically(const QString& name, int topTwips, int heightTwips);

// True when the setup option's value holds "YES"; `unreadable` when the
// option cannot be read.
bool OptionHoldsYes(const QString& name, bool unreadable);

} // namespace runpanel
