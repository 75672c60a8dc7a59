/*
 * Maps each start path to a label for test traces and to the traits that decide which outcome a
 * test expects.
 */
#pragma once

// The ways a run is started: the operator's buttons, the sequencer window
// and the automation client's members.
namespace runstart {

enum class Start { Go, Single, StepByStep, Sequencer, TestRun, TestSingle, TestStepByStep };

inline const char* NameOf(Start start)
{
    switch (start) {
    case Start::Go:
        return "GO";
    case Start::Single:
        return "single step";
    case Start::StepByStep:
        return "step by step";
    case Start::Sequencer:
        return "sequencer";
    case Start::TestRun:
        return "TestRun";
    case Start::TestSingle:
        return "TestSingle";
    case Start::TestStepByStep:
        return "TestStepByStep";
    }
    // Reached only by a value outside the enumerators, since every one returns above.
    return "?";
}

inline bool StepByStep(Start start) { return start == Start::StepByStep || start == Start::TestStepByStep; }
inline bool SingleStep(Start start) { return start == Start::Single || start == Start::TestSingle; }
// False for Sequencer: its refusal is read as plain text, like a button's, while these three raise
// "Error 5: ...".
inline bool ByClient(Start start)
{
    return start == Start::TestRun || start == Start::TestSingle || start == Start::TestStepByStep;
}

} // namespace runstart
