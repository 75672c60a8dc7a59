#pragma once

#include "EngineTestSupport.h"
#include "PowerMagneticsBench.h"

#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSource.h"
#include "sim/SimACSwitch.h"
#include "vantor/model/CEngine.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace enginetest {

// Both real drivers of Communications, created by ProgID and opened over the
// simulated GPIB bus to a simulated AC source (three-phase, rating 3 A) and
// a simulated AC switch, on the virtual clock; replies come 5 ms after each
// command. Every line either instrument receives goes into one transcript.
class PowerQualityBench : public ::testing::Test {
protected:
    static constexpr int kSourceAddress = 6;
    static constexpr int kSwitchAddress = 5;

    void SetUp() override;
    void TearDown() override;
    // Opens both drivers' links to the instruments, as the set-up does.
    void OpenLinks();

    // The selected test type's text (what the main window's list shows).
    void SelectType(const QString& text);
    // A new CurrentTest of that type text; the parameters are added with
    // the helpers below.
    void NewTest(const QString& typeText, int id);
    void AddValue(const QString& id, const QString& value, const QString& units);
    void AddRamp(const QString& id, const QString& initial, const QString& final_, const QString& step,
                 const QString& units);
    void AddStates(const QString& id, const QStringList& names, int start = 1);
    void AddGeneral(const QString& name, const QString& value);
    // Timing: test duration mode and value, step duration mode and value.
    void SetTiming(int testMode, int testDuration, int stepMode = 0, int stepDuration = 1, int stepDelay = 0);

    // Lines received since the last mark, without the error queries, as
    // "SW <line>" and "SRC <line>" in arrival order.
    QStringList Lines();
    QStringList SwitchLines();
    QStringList SourceLines();
    void Mark();
    // The whole transcript: "<ms from the start> <SW|SRC> <line>", identical
    // lines in a row written once with " (xN)".
    QStringList Transcript() const;

    // Runs `action` as a window event once the virtual clock reaches `at`.
    void At(qint64 at, std::function<void()> action);
    qint64 Now() { return clock.clock().NowMilliseconds(); }
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    // Replies to some queries can be replaced (source.replaced).
    ScriptedSource source{sim::SimACSource::Model{"AC SOURCE 3000", 3, 3.0, true}};
    sim::SimACSwitch acSwitch;
    std::shared_ptr<sim::SimTranscript> transcript = std::make_shared<sim::SimTranscript>();
    std::unique_ptr<sim::GpibAttachment> sourceLink;
    std::unique_ptr<sim::GpibAttachment> switchLink;
    RecordedWindow window;
    qint64 start_ = 0;
    qsizetype mark_ = 0;
};

} // namespace enginetest
