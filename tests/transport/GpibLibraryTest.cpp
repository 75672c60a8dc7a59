/*
 * Drives GPIB calls from the transport down to a simulated instrument at address 5, and checks
 * which library or bus a given choice leads to and what a user sees when none can be used.
 * Exchange turns one whole session into text lines, so two routes can be compared as lists. The
 * fixture clears state that outlives a test: the globals registration, the log window and the
 * queued dialog answers. A test that opens a session sets up the bus first, then the instrument
 * and its attachment, then the transport, so destruction runs the other way round.
 */
#include "tests/support/GpibRoute.h"

#include "common/VbError.h"
#include "driverlib/transport/CIEEE.h"
#include "driverlib/transport/TransportErrors.h"
#include "driverlib/transport/frmTXRXLog.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/Ni488.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/SimInstrument.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The 5 must agree with the address given to each GpibAttachment and to ibdev; otherwise the open
// looks for an instrument that is not there.
const QString kResource = QStringLiteral("GPIB0::5::INSTR");
// Matched as the start of the prompt only; the reason the library failed follows after the
// carriage return.
const QString kInstallDrivers =
    QStringLiteral("Please install IEEE drivers and verify that the card is configured correctly\r");

// Works on local copies of the command, resource and label, so callers can pass constants and
// temporaries. Only session and reply are the caller's own variables. The result is the
// transport's code: the tests expect 0 for success and -32768 for a failed send.
int Send(CIEEE& transport, QVariant& session, const QString& text, QString& reply)
{
    QString command = text;
    QString resource = kResource;
    QString label = QStringLiteral("AC Switch");
    return transport.VISASend(command, resource, session, reply, label).toInt();
}

class GpibLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registration is shared by the whole process, so a failure met in one test would
        // otherwise carry over into the next.
        ResetGPIBGlobalsRegistration();
        if (frmTXRXLog* log = frmTXRXLog::Existing())
            log->close();
        ui::TestResponder::Instance().Clear();
    }
    void TearDown() override
    {
        // Every queued answer has to be used up. A test that queues two answers but causes one
        // dialog fails here, even if its own checks passed.
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
        ui::TestResponder::Instance().Clear();
    }

    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }

    // As a member it is in place before SetUp runs and stays until after TearDown.
    platform::ScopedVirtualClock time;
};

// Upper case without a prefix, so 0xC100 becomes "C100".
std::string Hex(int value)
{
    return QString::number(value, 16).toUpper().toStdString();
}

// One exchange with an instrument at address 5 through the transport,
// written down as what the transport returned, the status it left and what
// the instrument and the bus saw.
std::vector<std::string> Exchange(GpibRoute route)
{
    // Local to the call, so the route is gone on return and the next Exchange starts with its own
    // bus and instrument.
    SimulatedGpib gpib(route);
    sim::SimInstrument instrument;
    instrument.SetReplyTerminator("\r\n");
    instrument.SetReply("*IDN?", "Harlund,AC Switch 3,SN1,HW2,FW3");
    instrument.SetReply("MEAS:VOLT? 1", "230.5");
    sim::GpibAttachment attachment(gpib.bus(), 5, instrument);
    // A starting count, so the line noted below holds only the clears this exchange caused.
    const int interfaceClears = gpib.bus().InterfaceClearCount();

    std::vector<std::string> seen;
    const auto note = [&](const std::string& what, const QString& value) {
        seen.push_back(what + ": " + value.toStdString());
    };
    CIEEE transport;
    transport.VisaInit();
    QVariant session = 2; // the driver's serial index before the first open
    note("open", QString::number(transport.VISAInstrumentInit(kResource, session).toInt()));
    // Kept separately because the session itself is handed to VISAInstrumentClose before the
    // descriptor is looked up at the end.
    const int ud = session.toInt();
    note("device clears", QString::number(instrument.DeviceClearCount()));

    for (const char* text : {"*IDN?\n", "MEAS:VOLT? 1\n", "OUTP ON\n"}) {
        // A text no instrument sends. "OUTP ON" is expected to leave an empty reply, which shows
        // that the old content was replaced.
        QString reply = QStringLiteral("stale");
        const int code = Send(transport, session, QString::fromLatin1(text), reply);
        note(QString::fromLatin1(text).trimmed().toStdString(), QStringLiteral("%1 \"%2\"").arg(code).arg(reply));
    }

    instrument.SetSilent(true);
    QString reply;
    note("silent query", QString::number(Send(transport, session, QStringLiteral("MEAS:CURR? 1\n"), reply)));
    // The status is global and later calls overwrite it, so it is read before the instrument is
    // used again. C100 is ERR (8000), TIMO (4000) and CMPL (100) added together, and iberr 6 is
    // EABO.
    seen.push_back("status after the timeout: " + Hex(gpib::ibsta()) + " iberr " + std::to_string(gpib::iberr()));
    note("its report", ComposeIEEEErrorText(QStringLiteral("AC Switch")));
    instrument.SetSilent(false);

    // Sent without a line feed, yet the instrument is expected to receive "*IDN?%0A" like the
    // query that carried its own.
    QString command = QStringLiteral("*IDN?");
    QString resource = kResource;
    QString reply488;
    note("488.2 query", QStringLiteral("%1 \"%2\"")
                            .arg(transport.VISASend488(command, resource, session, reply488).toInt())
                            .arg(reply488.trimmed()));
    note("interface clears", QString::number(gpib.bus().InterfaceClearCount() - interfaceClears));
    note("remote", attachment.Remote() ? QStringLiteral("yes") : QStringLiteral("no"));

    transport.VISAInstrumentClose(session);
    note("open after close", gpib::DescriptorOpen(ud) ? QStringLiteral("yes") : QStringLiteral("no"));
    // Percent encoding makes line ends visible as %0A, while the listed characters stay readable.
    note("instrument received", QString::fromLatin1(instrument.RawInput().toPercentEncoding(" ?*:")));
    return seen;
}

} // namespace

TEST_F(GpibLibraryTest, TheLibraryLoadedByNameCarriesTheSameTrafficAsTheBuiltInBus)
{
    const std::vector<std::string> builtIn = Exchange(GpibRoute::BuiltInBus);
    const std::vector<std::string> library = Exchange(GpibRoute::TestLibrary);
    // Compares the routes with each other first. The fixed list below then pins one of them, so a
    // change common to both routes is noticed as well.
    EXPECT_EQ(library, builtIn);

    const std::vector<std::string> expected = {
        "open: 0",
        "device clears: 1",
        "*IDN?: 0 \"Harlund,AC Switch 3,SN1,HW2,FW3\"",
        "MEAS:VOLT? 1: 0 \"230.5\"",
        "OUTP ON: 0 \"\"",
        "silent query: -32768",
        "status after the timeout: C100 iberr 6",
        "its report:  I/O operation aborted\r\ribsta = &HC100\riberr = 6 <EABO>\r\r",
        "488.2 query: 0 \"Harlund,AC Switch 3,SN1,HW2,FW3\"",
        "interface clears: 1",
        "remote: no",
        "open after close: no",
        "instrument received: *IDN?%0AMEAS:VOLT? 1%0AOUTP ON%0AMEAS:CURR? 1%0A*IDN?%0A",
    };
    EXPECT_EQ(builtIn, expected);
    // Even the timed-out query showed no dialog; the transport only returned its code.
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(GpibLibraryTest, TheChoiceOpensTheCommunicationsLog)
{
    SimulatedGpib gpib(GpibRoute::TestLibrary);
    EXPECT_EQ(gpib.ChoiceLine(), QStringLiteral("GPIB: system library ") + TestGpibLibraryFile("TestGpib"));
    EXPECT_EQ(gpib::GpibDriverLine(), gpib.ChoiceLine());

    sim::SimInstrument instrument;
    sim::GpibAttachment attachment(gpib.bus(), 5, instrument);
    CIEEE transport;
    transport.VisaInit();
    // Switched on before the open, so the line count below also shows that opening adds no line of
    // its own.
    transport.setTxRXlogStatus(true);
    QVariant session = 1;
    ASSERT_EQ(transport.VISAInstrumentInit(kResource, session).toInt(), 0);
    QString reply;
    ASSERT_EQ(Send(transport, session, QStringLiteral("OUTP ON\n"), reply), 0);

    ASSERT_NE(frmTXRXLog::Existing(), nullptr);
    const QStringList lines = frmTXRXLog::Existing()->Lines();
    // The choice comes first, then the one command. The command is marked [1] here, but [0] in the
    // next test, where no choice line precedes it.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), gpib.ChoiceLine());
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("[1]"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("OUTP ON\n"))) << lines.at(1).toStdString();
    frmTXRXLog::Existing()->close();
}

TEST_F(GpibLibraryTest, WithoutAnyChoiceTheLogHasNoGpibLine)
{
    // Drops any choice left by an earlier test; otherwise its line would come before the command.
    gpib::ForgetGpibDriverChoice();
    LogTheCommands(true, QStringLiteral("IEEE"), QStringLiteral("OUTP ON\n"), kResource, QString(),
                   QStringLiteral("OUT"));
    ASSERT_NE(frmTXRXLog::Existing(), nullptr);
    EXPECT_EQ(frmTXRXLog::Existing()->Lines().size(), 1);
    EXPECT_TRUE(frmTXRXLog::Existing()->Lines().at(0).startsWith(QStringLiteral("[0]")));
    frmTXRXLog::Existing()->close();
}

TEST_F(GpibLibraryTest, ChoicesThatKeepTheBuiltInCalls)
{
    struct Case {
        const char* what;
        bool busInstalled;
        QString line;
    };
    const Case cases[] = {
        {"none, simulated bus", true, QStringLiteral("GPIB: simulated bus")},
        {"none, no bus", false,
         QStringLiteral("GPIB: no GPIB library (VANTOR_GPIB_LIBRARY=none): GPIB instruments cannot be reached")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared ahead of the attachment, which refers to the bus and so must be destroyed
        // before it.
        std::optional<gpib::ScopedSimulatedGpibBus> bus;
        if (c.busInstalled)
            bus.emplace();
        ScopedGpibLibraryChoice choice(QStringLiteral("none"));
        EXPECT_EQ(choice.Line(), c.line);
        // The calls reach the installed bus, or fail as without a driver.
        sim::SimInstrument instrument;
        std::optional<sim::GpibAttachment> attachment;
        if (bus)
            attachment.emplace(bus->bus(), 5, instrument);
        // Board 0, primary address 5, no secondary address, a one second timeout, EOI with the
        // last byte and no end-of-string character.
        const int ud = gpib::ibdev(0, 5, 0, gpib::T1s, 1, 0);
        if (c.busInstalled) {
            ASSERT_GE(ud, 0);
            // The count covers the line feed: seven characters of "OUTP ON" and one more make 8.
            // The instrument lists the command without it.
            gpib::ibwrt(ud, "OUTP ON\n", 8);
            EXPECT_EQ(instrument.Received(), QList<QByteArray>{"OUTP ON"});
        } else {
            EXPECT_EQ(ud, -1);
            EXPECT_EQ(gpib::iberr(), gpib::EDVR);
            EXPECT_THROW(gpib::RegisterGpibGlobalsForThread(), VbError);
        }
    }
}

TEST_F(GpibLibraryTest, WithoutTheVariableTheSystemLibraryIsTakenOnlyWhenItIsThere)
{
    // Only probes for the library. Where it exists, the choice would depend on the machine, so the
    // test is skipped.
    void* installed = ::dlopen("libgpib.so.0", RTLD_NOW | RTLD_LOCAL);
    if (installed) {
        ::dlclose(installed);
        GTEST_SKIP() << "this machine has a system GPIB library";
    }
    gpib::ScopedSimulatedGpibBus bus;
    // Braces are needed: with round brackets this would declare a function instead of an object.
    // The null string stands for the variable not being set, unlike the text "none".
    ScopedGpibLibraryChoice choice{QString()};
    EXPECT_EQ(choice.Line(), QStringLiteral("GPIB: simulated bus"));
    sim::SimInstrument instrument;
    sim::GpibAttachment attachment(bus.bus(), 5, instrument);
    const int ud = gpib::ibdev(0, 5, 0, gpib::T1s, 1, 0);
    ASSERT_GE(ud, 0);
    EXPECT_EQ(gpib::ibclr(ud) & gpib::ERR, 0);
    EXPECT_EQ(instrument.DeviceClearCount(), 1);
}

TEST_F(GpibLibraryTest, ALibraryThatCannotBeUsedFailsEveryCallAndSaysWhyOnce)
{
    struct Case {
        const char* what;
        QString file;
        QString problem;
    };
    // This one loads but lacks a single call, which is enough for the whole library to be refused.
    const QString incomplete = TestGpibLibraryFile("TestGpibWithoutIbclr");
    const QString absent = TestGpibLibraryFile("NoSuchGpib");
    const Case cases[] = {
        {"lacks a call", incomplete, incomplete + QStringLiteral(" has no ibclr")},
        {"cannot be loaded", absent, absent + QStringLiteral(": cannot open shared object file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the test, not for each case. Without these resets the second case
        // would start with the first one's dialogs and registration.
        ResetGPIBGlobalsRegistration();
        ui::TestResponder::Instance().Clear();
        // Instruments on the built-in bus are not reached instead.
        gpib::ScopedSimulatedGpibBus bus;
        sim::SimInstrument instrument;
        sim::GpibAttachment attachment(bus.bus(), 5, instrument);
        ScopedGpibLibraryChoice choice(c.file);
        EXPECT_TRUE(choice.Line().startsWith(QStringLiteral("GPIB: the GPIB library cannot be used (") + c.problem))
            << choice.Line().toStdString();
        EXPECT_TRUE(choice.Line().endsWith(QStringLiteral("): GPIB instruments cannot be reached")));

        auto& responder = ui::TestResponder::Instance();
        // One answer for each of the two dialogs checked below.
        responder.QueueMsgBoxResult(ui::vbOK);
        responder.QueueMsgBoxResult(ui::vbOK);
        CIEEE transport;
        transport.VisaInit();
        QVariant session = 1;
        EXPECT_EQ(transport.VISAInstrumentInit(kResource, session).toInt(), 1);
        // Read before the send that follows, so this is the status left by the failed open.
        EXPECT_EQ(gpib::ibsta() & gpib::ERR, gpib::ERR);
        EXPECT_EQ(gpib::iberr(), gpib::EDVR);
        QString reply;
        // Sending after a failed open also fails, and adds no further dialog to the two expected.
        EXPECT_EQ(Send(transport, session, QStringLiteral("*IDN?\n"), reply), -32768);
        ProcessTheIEEEError(1, QStringLiteral("AC Switch"), true, QStringLiteral("5"));

        // The missing driver is told once, with the reason; then the GPIB
        // error of the failed open.
        ASSERT_EQ(Shown().size(), 2);
        EXPECT_EQ(Shown().at(0).title, QStringLiteral("Trelix32"));
        EXPECT_TRUE(Shown().at(0).prompt.startsWith(kInstallDrivers + QStringLiteral("Error in loading DLL (") + c.problem))
            << Shown().at(0).prompt.toStdString();
        EXPECT_EQ(Shown().at(1).title, QStringLiteral("GPIB Error"));
        EXPECT_TRUE(Shown().at(1).prompt.startsWith(QStringLiteral(" Windows Error\r\r")));
        EXPECT_TRUE(instrument.RawInput().isEmpty());
        EXPECT_EQ(instrument.DeviceClearCount(), 0);
    }
}

TEST_F(GpibLibraryTest, ALibraryWhoseBoardIsMissingFailsWithEdvr)
{
    SimulatedGpib gpib(GpibRoute::TestLibrary);
    // The library itself loads and only its board is absent. That is why one dialog is expected
    // here, without the driver message that an unusable library brings.
    gpib.bus().SetAvailable(false);
    sim::SimInstrument instrument;
    sim::GpibAttachment attachment(gpib.bus(), 5, instrument);

    CIEEE transport;
    transport.VisaInit();
    QVariant session = 1;
    EXPECT_EQ(transport.VISAInstrumentInit(kResource, session).toInt(), 1);
    // Compared whole, not by the error bit alone: 8000 and 100 give 8100, with no timeout bit.
    EXPECT_EQ(gpib::ibsta(), gpib::ERR | gpib::CMPL);
    EXPECT_EQ(gpib::iberr(), gpib::EDVR);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ProcessTheIEEEError(1, QStringLiteral("AC Switch"), true, QStringLiteral("5"));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("GPIB Error"));
    EXPECT_TRUE(Shown().at(0).prompt.startsWith(QStringLiteral(" Windows Error\r\r")));
    EXPECT_EQ(instrument.DeviceClearCount(), 0);
}
