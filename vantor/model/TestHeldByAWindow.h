#pragma once

// While one lives, a window of the program edits the current test (its
// description, its comment) and writes what the operator typed into it on
// OK: nothing else may change the test meanwhile, a client's load least of
// all, or the window's OK would write into a test it was not opened on.
// One made while the run is paused holds the run too: the run goes on only
// once the window has closed, or the OK would write into a run that has
// moved on. A stop takes the window down instead.
class TestHeldByAWindow {
public:
    TestHeldByAWindow();
    ~TestHeldByAWindow();
    TestHeldByAWindow(const TestHeldByAWindow&) = delete;
    TestHeldByAWindow& operator=(const TestHeldByAWindow&) = delete;

    // Whether a window of the program edits the test now.
    static bool Held();
    // Whether a window opened in the run's pause holds the paused run.
    static bool PausedRunHeld();

private:
    bool holdsTheRun_;
};
