#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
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

} // namespace benchtest
