#pragma once

#include "ProgramOnTheBench.h"
#include "SweepTraffic.h"

#include "platform/ui/Dialogs.h"
#include "tests/support/UnexpectedBoxes.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace sweeptest {

// Every shipped type, as the test-type list names it.
inline const char* const kShippedTypes[] = {
    "AC VOLTAGE DIPS",
    "AC VOLTAGE DIPS (STANDARD STEP)",
    "AC VOLTAGE SHORT INTERRUPTIONS",
    "AC VOLTAGE DIPS (PHASE TO PHASE)",
    "DC VOLTAGE DIPS/SHORT INTERRUPTIONS",
    "AC VOLTAGE VARIATIONS",
    "DC VOLTAGE VARIATIONS",
    "POWER MAGNETICS CONTINUOUS",
    "POWER MAGNETICS BURST",
};

// A type's name as a test's name holds it: its letters alone.
inline std::string LettersOf(const char* type)
{
    QString name = QString::fromLatin1(type);
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
    return name.toStdString();
}

// The program on the simulated bench, on the sweeps' clock, with the
// traffic of both instruments in one transcript. The source runs its lists
// and takes its readings in no time. The boxes a run shows are answered as
// Escape would; a test that judges them keeps them in its handler.
class SweepBench : public benchtest::ProgramOnTheBench {
protected:
    SweepBench()
        : useSweepClock(clock)
    {
    }

    void SetUp() override
    {
        ProgramOnTheBench::SetUp();
        if (HasFatalFailure())
            return;
        acSource.SetTimeScale(0);
        acSource.SetMeasurementTime(0);
        acSwitch.SetTranscript(transcript, QStringLiteral("AC switch"));
        acSource.SetTranscript(transcript, QStringLiteral("AC source"));
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    }
    void TearDown() override
    {
        testsupport::FailOnUnexpectedBoxes();
        ProgramOnTheBench::TearDown();
    }

    std::shared_ptr<sim::SimTranscript> transcript = std::make_shared<sim::SimTranscript>();
    SweepClock clock;
    testsupport::ScopedClock useSweepClock;
};

} // namespace sweeptest
