#pragma once

#include "SweepTraffic.h"

#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "vantor/base/Globals.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/OwedLines.h"
#include "vantor/mainwindow/LinkClicks.h"
#include "vantor/mainwindow/RunControl.h"

#include <memory>

namespace sweeptest {

// The sweeps' bench for runs whose instruments are faulted: a query an
// instrument leaves unanswered is waited out on the sweep clock at once,
// and whatever a faulted run shows is answered as Escape would (a test
// judges the boxes it records).
class FaultedSweepBench : public SweepBench {
protected:
    void SetUp() override
    {
        SweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) { return Instrument(instrument).FaultLeftUnanswered(); });
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
    }
    void TearDown() override
    {
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
        clock.unanswered = nullptr;
        SweepBench::TearDown();
    }

    // Besides a faulted line left unanswered, every read of an instrument
    // that is lost and silent is waited out at once.
    void WaitOutReadsOfTheLostToo()
    {
        WaitOutReadsOf([this](const QString& instrument) {
            return Instrument(instrument).FaultLeftUnanswered() || Instrument(instrument).LostAndSilent();
        });
    }

    // Both instruments sound, both links open, no fault set.
    void HealBench()
    {
        // What the program wrote to a lost link may still be on its way to
        // the instrument: it arrives (and is lost) before the link is back.
        EXPECT_TRUE(switchLink.WaitForInputTaken(10000)) << "the AC switch never got the lines written to it";
        EXPECT_TRUE(sourceLink.WaitForInputTaken(10000)) << "the AC source never got the lines written to it";
        for (sim::SimInstrument* instrument : {static_cast<sim::SimInstrument*>(&acSwitch),
                                               static_cast<sim::SimInstrument*>(&acSource)}) {
            instrument->SetFaultAt(0, sim::SimInstrument::Fault::None);
            instrument->SetLinkDropped(false);
        }
        // Every run starts on the source as it was at power-on (its range,
        // mode and output), whatever the run before left.
        acSource.SetModel(acSource.CurrentModel());
        OpenClosedLinks();
        // What the faulted run's stop lines left owed goes out now, as the
        // program sends it once the instruments answer again: the next run
        // starts from nothing owed.
        owedlines::PayAll("Bench healed");
        ui::TestResponder::Instance().Clear();
    }

    // One GO press: the lines the instruments received, in order.
    QList<Sent> Go()
    {
        transcript->Clear();
        cmdGOButton_Click();
        return TrafficOf(*transcript);
    }

    // The operator's link menu opens each link that is closed.
    static void OpenClosedLinks()
    {
        const struct {
            int index;
            std::shared_ptr<QObject> driver;
        } links[] = {{1, Communications->mACSource()}, {2, Communications->mAcSwitch()}};
        for (const auto& link : links) {
            if (!automation::CallByName(link.driver.get(), QStringLiteral("InstrumentFound"),
                                        automation::CallType::Get)
                     .toBool())
                mnuCCommopenclose_Click(link.index);
        }
    }
};

} // namespace sweeptest
