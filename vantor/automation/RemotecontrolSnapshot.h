#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <atomic>

// What the automation server answers without the window: the run state
// (TestState), whether the program has loaded (IsLoaded), whether a stop's
// lines are under way and whether the program closes, as the
// window's thread last saw them, when it last did, and the clients the
// server has let in. A lab's monitor that polls the state is served by the
// bus library's thread while the window's thread is busy (loading a large
// file, drawing a report). The window's thread takes the values anew each
// time its event loop wakes or is about to sleep, and before the answer of
// every call it serves goes out, so a client never reads a state older than
// the answer it has just had.
class RemotecontrolSnapshot {
public:
    static RemotecontrolSnapshot& Instance();

    // On the window's thread: once, from then on at every pass of its event
    // loop.
    void FollowTheWindow();
    // On the window's thread.
    void Refresh();

    // Any thread.
    bool QuitCalled() const { return quit_.load(std::memory_order_acquire); }
    int RunState() const { return runState_.load(std::memory_order_acquire); }
    bool Loaded() const { return loaded_.load(std::memory_order_acquire); }
    // A run is stopped, and its stop lines still wait on the instruments.
    bool StopUnderWay() const { return stopUnderWay_.load(std::memory_order_acquire); }
    // The program closes: work a call would start is not started.
    bool ProgramCloses() const { return programCloses_.load(std::memory_order_acquire); }
    // Since the window's thread last took the values: as long as it has
    // served no event.
    qint64 MillisecondsSinceLastPass() const;

    // The clients (bus names) the server has given an object: only they are
    // answered from here.
    void Admit(const QString& client);
    void Forget(const QString& client);
    void ForgetAll();
    bool Admitted(const QString& client) const;

private:
    RemotecontrolSnapshot() = default;

    std::atomic<int> runState_{0};
    std::atomic<bool> loaded_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> stopUnderWay_{false};
    std::atomic<bool> programCloses_{false};
    std::atomic<qint64> lastPass_{0}; // the steady clock's milliseconds
    mutable QMutex mutex_;
    QSet<QString> admitted_;
};
