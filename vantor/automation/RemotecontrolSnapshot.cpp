/*
 * Copies run and program state into atomics on the window's thread, so that other threads read it
 * without calling into the window. FollowTheWindow ties Refresh to the event dispatcher, and the
 * getters return what the last Refresh stored. The set of client names is separate and guarded by
 * a mutex.
 */
#include "vantor/automation/RemotecontrolSnapshot.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/Globals.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/WorkTurn.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMutexLocker>
#include <chrono>

namespace {

// Steady time does not jump when the system clock is set, so the difference of two readings is a
// true age.
qint64 SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RemotecontrolSnapshot& RemotecontrolSnapshot::Instance()
{
    static RemotecontrolSnapshot snapshot;
    return snapshot;
}

void RemotecontrolSnapshot::FollowTheWindow()
{
    Refresh();
    // The initialiser runs at the first call only and its result stays, so the application object
    // must exist by then; later calls just refresh.
    static const bool hooked = [this] {
        QCoreApplication* app = QCoreApplication::instance();
        QAbstractEventDispatcher* dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
        if (!dispatcher)
            return false;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { Refresh(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { Refresh(); });
        return true;
    }();
    Q_UNUSED(hooked);
}

void RemotecontrolSnapshot::Refresh()
{
    runState_.store(Remotecontrol::StateOfTheRun(), std::memory_order_release);
    loaded_.store(ApplicationLoaded, std::memory_order_release);
    quit_.store(RemoteControlQuitCalled(), std::memory_order_release);
    stopUnderWay_.store(StopLinesGoingOut(), std::memory_order_release);
    programCloses_.store(WorkTurn::ProgramCloses(), std::memory_order_release);
    // Stored last: a reader that acquires this time also sees the values stored before it, or
    // newer ones.
    lastPass_.store(SteadyMilliseconds(), std::memory_order_release);
}

qint64 RemotecontrolSnapshot::MillisecondsSinceLastPass() const
{
    // With the last pass at 5000 and the clock at 7500 this gives 2500.
    return SteadyMilliseconds() - lastPass_.load(std::memory_order_acquire);
}

void RemotecontrolSnapshot::Admit(const QString& client)
{
    const QMutexLocker lock(&mutex_);
    admitted_.insert(client);
}

void RemotecontrolSnapshot::Forget(const QString& client)
{
    const QMutexLocker lock(&mutex_);
    admitted_.remove(client);
}

void RemotecontrolSnapshot::ForgetAll()
{
    const QMutexLocker lock(&mutex_);
    admitted_.clear();
}

bool RemotecontrolSnapshot::Admitted(const QString& client) const
{
    const QMutexLocker lock(&mutex_);
    return admitted_.contains(client);
}
