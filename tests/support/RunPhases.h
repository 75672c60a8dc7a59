#pragma once

#include "vantor/model/RunOutcome.h"

#include <optional>
#include <ostream>

// A run's phase in a failed check, by its name.
inline void PrintTo(RunPhase phase, std::ostream* out)
{
    switch (phase) {
    case RunPhase::None:
        *out << "None";
        return;
    case RunPhase::UnderWay:
        *out << "UnderWay";
        return;
    case RunPhase::Paused:
        *out << "Paused";
        return;
    case RunPhase::InItsQuestions:
        *out << "InItsQuestions";
        return;
    case RunPhase::Ended:
        *out << "Ended";
        return;
    }
    *out << "RunPhase " << static_cast<int>(phase);
}

namespace testsupport {

// Puts the run in `phase` through the program's own functions, as a test
// that stands for the press or the engine that would; a run in the
// questions of its end needs a press (RunPress) besides.
inline void MarkRun(RunPhase phase)
{
    switch (phase) {
    case RunPhase::UnderWay:
        MarkRunUnderWay();
        return;
    case RunPhase::Paused:
        MarkRunPaused();
        return;
    case RunPhase::Ended:
        MarkRunFinished();
        return;
    case RunPhase::None:
    case RunPhase::InItsQuestions:
        MarkRunStopped();
        return;
    }
}

// The run in `phase` while it lives; a run in the questions of its end has
// its press.
class RunInPhase {
public:
    explicit RunInPhase(RunPhase phase)
    {
        if (phase == RunPhase::InItsQuestions)
            press_.emplace();
        MarkRun(phase);
    }

private:
    std::optional<RunPress> press_;
};

} // namespace testsupport
