#pragma once

// Shows or hides the four controls of one time setting (mode list, value
// field, spin button, caption) together. The test-duration and step-duration
// rows follow the selected test type where it forces them: dips and
// interruption types hide both, power-magnetics types hide the test duration
// and always show the step duration.
void TestDurationVisible(bool show);
void StepDurationVisible(bool show);
void InitialWarmupVisible(bool show);
void DelayVisible(bool show);
