#pragma once

#include <functional>

// A run's driver call must not hold the program while its instrument takes
// its time to answer: the operator's Stop, a close or a client's call come
// meanwhile. While a ServedWaits lives, a serial exchange waiting for its
// reply, or a driver's fixed wait on a serial link, serves the program's
// events, and a run that ends while it waits (`ended` turns true) ends that
// wait at once. An exchange that began with `ended` already true (the stop's
// own lines) is read as any.
//
// Under one ServedWaits, only the outermost waiting exchange serves events:
// one that starts while another of the same scope waits below it (a stop
// line sent from an event that wait served) waits on its port alone, so
// nothing nests deeper than one served wait. A scope opened from an event
// that a wait served (a run started while a question for owed lines waits)
// serves its own waits in its turn.
//
// What an event served inside a wait starts (a run, a load) is its own: it
// ends the waits under way first. They get no reply, and their exchanges
// fail no link.
namespace platform::serial {

class ServedWaits {
public:
    explicit ServedWaits(std::function<bool()> ended);
    ~ServedWaits();
    ServedWaits(const ServedWaits&) = delete;
    ServedWaits& operator=(const ServedWaits&) = delete;

    // Ends every exchange that waits now: work an event starts begins.
    static void EndWaitsUnderWay();

private:
    friend class ExchangeWait;
    bool Ended() const { return ended_ && ended_(); }

    std::function<bool()> ended_;
    ServedWaits* outer_ = nullptr;
    int waiting_ = 0; // exchanges of this scope waiting now
};

// The reads of one exchange, from its first send to its reply, or one
// fixed wait of a driver.
class ExchangeWait {
public:
    ExchangeWait();
    ~ExchangeWait();
    ExchangeWait(const ExchangeWait&) = delete;
    ExchangeWait& operator=(const ExchangeWait&) = delete;

    // Whether this exchange serves the program's events while it waits.
    bool Serves() const { return serves_; }
    // Whether the run this exchange belongs to ended since it began, or
    // work an event served meanwhile started.
    bool Cut() const;
    // Whether an exchange waits now (below the caller, when one asks from
    // an event its wait served).
    static bool AnyWaiting();

private:
    ServedWaits* scope_ = nullptr;
    bool serves_ = false;
    bool endedAtStart_ = false;
    int endingsAtStart_ = 0;
};

} // namespace platform::serial
