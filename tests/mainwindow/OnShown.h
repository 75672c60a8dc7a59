#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <functional>

namespace benchtest {

// Acts once on the first window shown that `act` takes (returns true for).
class OnShown : public QObject {
public:
    explicit OnShown(std::function<bool(QObject* shown)> act)
        : act_(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    ~OnShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && act_ && act_(watched))
            act_ = nullptr;
        return false;
    }

private:
    std::function<bool(QObject*)> act_;
};

// A window still open five seconds after this call is closed as its Cancel
// would close it and counted in `closed`: a window that waits for someone
// who never comes fails the test instead of holding it.
inline void CloseIfStillOpen(QDialog* window, int& closed)
{
    QTimer::singleShot(5000, window, [&closed, window] {
        if (!window->isVisible())
            return;
        ++closed;
        window->reject();
    });
}

} // namespace benchtest
