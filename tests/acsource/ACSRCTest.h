#pragma once

#include "driverlib/acsource/ACSRC.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSource.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

// The source driver against the simulated AC source at GPIB address 7, on
// virtual time, with the models of the shipped SOURCES.INI in the settings
// directory.
class SourceBench : public ::testing::Test {
protected:
    static constexpr int kAddress = 7;

    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        WriteSources("KYVULVI-45", "4.5,SINGLE");
        WriteSources("KYVULVI-135", "13.5,THREE");
        WriteSources("AC SOURCE 3000", "3,SINGLE");
        WriteGeneral("MEASURE_CURRENT_TIMEOUT", "2000");
        WriteGeneral("SLOW_DOWN", "0");
        link = std::make_unique<sim::GpibAttachment>(bus.bus(), kAddress, source);
    }
    void TearDown() override
    {
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
        ui::TestResponder::Instance().Clear();
    }

    static void WriteSources(const QString& key, const QString& value)
    {
        ASSERT_TRUE(platform::profile::WriteString("SOURCES", key, value, "SOURCES.INI"));
    }
    static void WriteGeneral(const QString& key, const QString& value)
    {
        ASSERT_TRUE(platform::profile::WriteString("GENERAL", key, value, "SOURCES.INI"));
    }

    // Opens the driver and identifies the source; then forgets the traffic.
    void Open(ACSRC& driver, bool identify = true)
    {
        driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), true, false);
        ASSERT_TRUE(driver.InstrumentFound());
        if (identify)
            driver.NAME(1);
        Mark();
    }
    void Mark() { mark = source.TimedReceived().size(); }

    // The lines the source received since the mark; a pause of the clock
    // between two lines shows as "~<ms>" before the later one.
    QStringList Traffic() const
    {
        QStringList lines;
        const auto timed = source.TimedReceived();
        qint64 previous = mark > 0 ? timed.at(mark - 1).at : (timed.isEmpty() ? 0 : timed.first().at);
        for (qsizetype i = mark; i < timed.size(); ++i) {
            if (i > 0 && timed.at(i).at != previous)
                lines << QStringLiteral("~%1").arg(timed.at(i).at - previous);
            previous = timed.at(i).at;
            lines << QString::fromLatin1(timed.at(i).line);
        }
        return lines;
    }

    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimACSource source;
    std::unique_ptr<sim::GpibAttachment> link;
    qsizetype mark = 0;
};

static inline void PrintTo(const QStringList& lines, std::ostream* os)
{
    *os << "[" << lines.join(QStringLiteral(" | ")).toStdString() << "]";
}

inline const char* const kErr = ":SYST:ERR?";
