#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sim {

class SimInstrument;

// Connects a simulated instrument to a pseudo-terminal pair: the program
// opens SlavePath() like a serial device (QSerialPort), the instrument sits
// on the master side. A background thread pumps bytes both ways, because the
// driver library's read loops do not process events: the instrument must
// answer on its own. The pump sleeps until the program writes, the
// instrument's next output is due, or the instrument queues new output or
// the link is closed (both signalled on an event descriptor it also polls).
class PtyLink {
public:
    explicit PtyLink(SimInstrument& instrument);
    ~PtyLink(); // stops the pump and closes both sides
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    bool IsOpen() const { return master_ >= 0; }
    // The device path of the slave side ("/dev/pts/N"); empty when the pair
    // could not be made (ErrorText() says why).
    QString SlavePath() const { return slavePath_; }
    QString ErrorText() const { return error_; }
    // Waits until every byte written to the slave side so far has reached
    // the instrument (fed to it, whatever it made of them), at most
    // `timeoutMs` milliseconds of real time; false when some never did.
    bool WaitForInputTaken(int timeoutMs) const;
    // Waits until, besides, the instrument holds no reply that is due by
    // its clock and not yet handed to the slave side, at most `timeoutMs`
    // milliseconds of real time; false when one still waits.
    bool WaitForRepliesGiven(int timeoutMs) const;
    // The bytes handed to the slave side so far.
    quint64 BytesGiven() const { return bytesGiven_.load(); }

private:
    void Pump();
    // How long the pump may sleep (poll's timeout): until the next queued
    // output is due, forever when none waits.
    int SleepMilliseconds() const;
    void Wake() const;
    // Whether every byte written so far was fed (under takenMutex_).
    bool InputTaken() const;

    SimInstrument& instrument_;
    int master_ = -1;
    int slaveKeeper_ = -1; // keeps the slave open so the master never sees a hang-up
    int wake_ = -1; // eventfd: new output queued or stop requested
    QString slavePath_;
    QString error_;
    std::atomic<bool> stop_{false};
    mutable std::mutex takenMutex_;
    mutable std::condition_variable taken_;
    bool feeding_ = false; // bytes read from the master side, not yet fed
    bool giving_ = false;  // output taken from the instrument, not yet written
    std::atomic<quint64> bytesGiven_{0};
    std::thread thread_;
};

} // namespace sim
