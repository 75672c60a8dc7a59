/*
 * Runs the whole chain in one test: a driver called by name talks to the simulated source, and the
 * type it reports shapes two tests built one after the other. The order matters: settings files
 * and the open link come first, then the definitions, then the selections and builds.
 */
#include "EditorBuilderFixture.h"

#include "platform/automation/Automation.h"
#include "sim/PtyLink.h"
#include "sim/SimACSource.h"
#include "tests/support/FastClock.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/CCoils.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"

#include <QListWidget>

namespace {

using automation::CallByName;
using automation::CallType;

class EndToEnd : public editortest::EditorTest {};

// The shipped definitions and coils, the AC source link open to a simulated
// source over a pseudo-terminal: the power-magnetics editor fits FIELD to
// what the source drives through the first coil, and the phase-to-phase
// editor lists the phases of the source's type.
TEST_F(EndToEnd, ShippedTypesOnALiveSource)
{
    testsupport::FastClock fast(20, testsupport::FastClock::Replies::RealTime);
    testsupport::ScopedClock useFast(fast);
    sim::SimACSource source({"PM SOURCE 5", 1, 5.0, true});
    source.SetReplyTerminator("\r\n");
    // Declared after the source it is built on, so it is destroyed before it when the test ends.
    sim::PtyLink link(source);
    ASSERT_TRUE(link.IsOpen()) << link.ErrorText().toStdString();
    // Maps COM9 to the pseudo-terminal's path. It has to be written before QuickInitialise, which
    // is given port 9.
    ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM9", link.SlavePath(), "SERIAL.INI"));
    ASSERT_TRUE(platform::profile::WriteString("SOURCES", "PM SOURCE 5", "5,SINGLE", "SOURCES.INI"));
    editortest::WriteSettingsFile(QStringLiteral("COILS.INI"), editortest::ShippedFile("COILS.INI"));

    Communications = std::make_shared<CCommunications>();
    const auto driver = Communications->mACSource();
    CallByName(driver.get(), "QuickInitialise", CallType::Method,
               {QStringLiteral("RS232"), QStringLiteral("9"), true, false});
    CallByName(driver.get(), "NAME", CallType::Method, {1});
    ASSERT_EQ(CallByName(driver.get(), "SourceType", CallType::Get).toString(), "SINGLE");
    CommunicationsOpen = true;

    LoadSystem(editortest::ShippedFile("CONFTAVO.INI"));
    Select(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    ASSERT_TRUE(CurrentTest->SpecialObject);
    EXPECT_EQ(CurrentTest->SpecialObject, CoilList->Item(1));
    // 5 A: trunc(5000 / 135) = 37, times the coil factor 0.87, is 32.
    EXPECT_EQ(CurrentTest->Item(QStringLiteral("FIELD"))->Item(1)->MaxValue(), "32");
    EXPECT_EQ(Tab()->tabText(Tab()->count() - 1), "Coils");

    Select(QStringLiteral("AC VOLTAGE DIPS (PHASE TO PHASE)"));
    NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    // The suffix is the source's type, which started as SINGLE in SOURCES.INI. The same type
    // leaves one phase in the list below.
    EXPECT_EQ(CurrentTest->Item(QStringLiteral("PHASE SELECTION"))->INIIdentifier(), "PHASE SELECTION_SINGLE");
    auto* states = Element<QListWidget>(Pulse1, QStringLiteral("lstStates"), 5);
    ASSERT_TRUE(states);
    ASSERT_EQ(states->count(), 1);
    EXPECT_EQ(states->item(0)->text(), "PHASE A");
    EXPECT_FALSE(TestChanged);

    // The local driver pointer is still held when Communications is reset, so the line is closed
    // explicitly while the simulated source is still there to talk to.
    CallByName(driver.get(), "CloseComms", CallType::Method);
    Communications.reset();
    CommunicationsOpen = false;
}

} // namespace
