#pragma once

#include <QObject>

class QWidget;

namespace ui {

// The classic events of a control that Qt folds into a click: the press of
// any mouse button (MouseDown: button 1 left, 2 right, 4 middle; shift
// state 1 Shift, 2 Ctrl, 4 Alt; x and y in twips), the pointer moving over
// the control (MouseMove), a key going down while the control has the focus
// (KeyDown: the classic key code, which the handler may set to 0 to consume
// the key) and the loss of the focus (LostFocus). A click stays the
// control's own signal, so a handler can tell a press from a click.
class ButtonEvents : public QObject {
    Q_OBJECT

public:
    // The watcher of this control, made on first use and owned by the
    // control.
    static ButtonEvents* On(QWidget* control);

signals:
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void KeyDown(int& keyCode, int shift);
    void LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonEvents(QWidget* control);
};

// The classic key code of a Qt key: letters and digits as their capital
// ASCII code, Esc 27, Ctrl 17, Shift 16, Alt 18, Enter 13, Backspace 8,
// Tab 9, the function keys from 112; 0 for a key without a code.
int ClassicKeyCode(int qtKey);

} // namespace ui
