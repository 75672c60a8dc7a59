// The status bar's clock: its tick shows the new time and lays nothing out.
#include "platform/clock/Clock.h"
#include "platform/ui/WindowTimer.h"
#include "tests/support/LookPath.h"
#include "tests/support/WindowCheck.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/base/Globals.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QStatusBar>
#include <QTime>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Counts the layout requests that reach the window or anything in it.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~LayoutRequests() override { qApp->removeEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::LayoutRequest && widget && (widget == window_ || window_->isAncestorOf(widget)))
            seen << (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                    : widget->objectName());
        return false;
    }

private:
    QWidget* window_;
};

// A tick that changes the time shows it in panel 4, whole, and lays out
// neither the panel, nor the status bar, nor the window.
TEST(StatusBarClock, ATickRepaintsTheTimeAndLaysNothingOut)
{
    Pulse1Form* window = LoadPulse1();
    window->resize(14040 / 15, 8115 / 15);
    window->show();
    QApplication::processEvents();
    StatusBarPanel* time = window->Panel(4);
    ASSERT_NE(time, nullptr);
    auto* clock = window->sbStatusBar->findChild<ui::WindowTimer*>(QStringLiteral("tmrDateAndTime"));
    ASSERT_NE(clock, nullptr);
    time->SetText(QStringLiteral("-"));
    QApplication::processEvents();
    const QRect before = time->geometry();

    LayoutRequests requests(window);
    emit clock->Timer();
    QApplication::processEvents();
    window->grab().save(testsupport::LookPath(QStringLiteral("status_bar.png")));

    const QString shown = time->Text();
    const QTime read = QLocale::system().toTime(shown, QLocale::ShortFormat);
    ASSERT_TRUE(read.isValid()) << shown.toStdString();
    EXPECT_LE(std::abs(read.secsTo(QTime::currentTime())), 61) << shown.toStdString();
    EXPECT_TRUE(requests.seen.isEmpty()) << requests.seen.join(' ').toStdString();
    EXPECT_EQ(time->geometry(), before);
    const QStringList findings = testsupport::CheckWindow(window->sbStatusBar);
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
    window->hide();
}

// The clock ticks on the whole seconds of the program's clock, where a
// run's elapsed time changes, so that both show in one repaint.
TEST(StatusBarClock, TicksOnTheWholeSecondsOfTheProgramClock)
{
    Pulse1Form* window = LoadPulse1();
    auto* clock = window->sbStatusBar->findChild<ui::WindowTimer*>(QStringLiteral("tmrDateAndTime"));
    ASSERT_NE(clock, nullptr);
    for (int tick = 0; tick < 3; ++tick) {
        const qint64 before = platform::CurrentClock().NowMilliseconds();
        // A schedule off the whole seconds, as the timer's own interval
        // counted from any moment would give.
        clock->TickAt(before + 1500 + (before % 1000 == 500 ? 1 : 0));
        emit clock->Timer();
        const qint64 after = platform::CurrentClock().NowMilliseconds();
        EXPECT_EQ(clock->NextTick() % 1000, 0) << clock->NextTick();
        EXPECT_GT(clock->NextTick(), before);
        EXPECT_LE(clock->NextTick(), after + 1000);
    }
}

} // namespace
