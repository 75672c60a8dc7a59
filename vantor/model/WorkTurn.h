#pragma once

#include <QString>

#include <functional>

// Work that a call or a key starts (a run, a load, a printout, a setting of
// the test or the record) and the program's own work on the instruments
// (the close-down) take the turn while they
// go on. Their waits serve the program's events on the one thread, so a
// call or a key that starts work is served inside them: started there, it
// would run in another's wait and hold that one's caller until it ended.
// It waits for its turn instead: it starts once the work before it has
// returned, in the order it came.
//
// A window a person opened over the work (a box of the operator's load)
// holds nothing: under it work acts at once, as it did before the window.
class WorkTurn {
public:
    // Who holds the turn: work, or the close-down, which nothing waits for:
    // work asked to start once it has begun is not started (the program
    // ends with it), and its caller is told that the program closes.
    enum class Holder { Work, CloseDown };

    explicit WorkTurn(Holder holder = Holder::Work);
    ~WorkTurn();
    WorkTurn(const WorkTurn&) = delete;
    WorkTurn& operator=(const WorkTurn&) = delete;

    // What is queued: a run's start (which a stop drops), or other work.
    enum class Kind { Run, Other };
    // Told why a queued work will not start.
    using Dropped = std::function<void(const QString& why)>;

    // Who asks to start work: a key of the window or a client's call, or
    // the program itself (the question for owed lines).
    enum class Asker { KeyOrCall, Program };
    // When work asked for now may start: the one answer every key, call and
    // the program's own work on the instruments go by.
    enum class When {
        // Nothing waits: it starts at once, holding the turn.
        Now,
        // A run is under way: a key or a call acts at once, refused as the
        // run refuses it, or going on with the run.
        BesideTheRun,
        // Other work waits on an instrument or came before it (for the
        // program, a run goes on too): it starts once that has returned.
        InItsTurn,
        // The program closes: it does not start, the program ends first.
        Never,
    };
    static When WhenWorkStarts(Asker asker);
    // Starts the work a key or a call asked for as WhenWorkStarts says: at
    // once holding the turn, queued for its turn, or `dropped` with why not.
    static void Start(Kind kind, std::function<void()> start, Dropped dropped);

    // Whether work asked to start now waits for its turn: work under way
    // waits on an instrument, or work queued before it has not started yet.
    static bool MustWait();
    // Whether work holds the turn and no window of a person is open over it.
    static bool Busy();

    // Starts `start` once the work before it has returned, holding the turn
    // while it runs; `dropped` instead if it never starts.
    static void Queue(Kind kind, std::function<void()> start, Dropped dropped);
    // Tells every queued work of the kind (all, without one) why it will
    // not start, and forgets it.
    static void DropQueued(const QString& why);
    static void DropQueuedRuns(const QString& why);

    // The close asked inside work: what is queued will not start, the waits
    // that end for a close end, and `close` runs once the work has
    // returned, before anything queued meanwhile.
    static void CloseAfterTheWork(const QString& why, std::function<void()> close);
    // Whether a close waits for the work under way to return.
    static bool CloseWaits();
    // Whether the program closes: a close waits for the work under way, or
    // the close-down has begun. Nothing new starts; the program ends with it.
    static bool ProgramCloses();
    // A new main window: the program is up, no close-down has begun.
    static void ProgramStarts();
};
