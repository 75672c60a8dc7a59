#include "EngineTestSupport.h"

#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "tests/support/FastClock.h"
#include "vantor/engines/CTavo_PowerMagnetics_Engine.h"
#include "vantor/links/CCommunications.h"
#include "vantor/base/Globals.h"

#include <gtest/gtest.h>

namespace {

// Over a serial line the source ends its replies with CR LF; the transport
// leaves the CR on the mode reply, which still reads as DC.
TEST(PowerMagneticsSerial, TheModeReplyReadsAsDcWithTheLineEndItKeeps)
{
    ui::TestResponder::Instance().Clear();
    testsupport::FastClock fast(20, testsupport::FastClock::Replies::RealTime);
    testsupport::ScopedClock useFast(fast);
    sim::SimACSource source({"PM SOURCE 5", 1, 5.0, true});
    source.SetReplyTerminator("\r\n");
    source.Feed(":MODE DC\n");
    source.ClearReceived();
    sim::PtyLink link(source);
    ASSERT_TRUE(link.IsOpen()) << link.ErrorText().toStdString();
    ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM9", link.SlavePath(), "SERIAL.INI"));
    ASSERT_TRUE(platform::profile::WriteString("SOURCES", "PM SOURCE 5", "5,SINGLE", "SOURCES.INI"));

    Communications = std::make_shared<CCommunications>();
    const auto driver = Communications->mACSource();
    automation::CallByName(driver.get(), "QuickInitialise", automation::CallType::Method,
                           {QStringLiteral("RS232"), QStringLiteral("9"), true, false});
    automation::CallByName(driver.get(), "NAME", automation::CallType::Method, {1});
    ASSERT_EQ(automation::CallByName(driver.get(), "GetACDCMode", automation::CallType::Method).toString().trimmed(),
              "DC");
    EXPECT_NE(automation::CallByName(driver.get(), "GetACDCMode", automation::CallType::Method).toString(), "DC");

    CTavo_PowerMagnetics_Engine engine;
    EXPECT_TRUE(engine.SetVoltageRangetoCurrent(10, 100));
    EXPECT_EQ(source.RangePair(), "200/400");
    EXPECT_EQ(source.Range(), 400);
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
    automation::CallByName(driver.get(), "CloseComms", automation::CallType::Method);
    Communications.reset();
    CommunicationsOpen = false;
}

} // namespace
