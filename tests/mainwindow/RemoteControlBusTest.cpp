/*
 * Exercises the automation interface over the session bus, with client and server in one process,
 * so that a reply can be compared with the program state behind it. Each test opens one or more
 * clients, calls members or properties through them, and then looks directly at globals such as
 * CurrentTest, CurrentReport, Pulse1 and the run state. Some tests also change those globals
 * first, to bring about the state or the refusal they want answered. A call returns only once its
 * reply is in, so effects of the call itself are checked at once, while a client's leaving or the
 * loss of the bus name is waited for.
 */
#include "RemoteControlFixture.h"

#include "platform/ui/WindowTimer.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/Report.h"
#include "tests/support/RunPhases.h"

#include <QDBusPendingCallWatcher>
#include <QFile>

namespace {

using remotetest::Client;
using remotetest::NameOnBus;
using remotetest::RemoteControlTest;

// The description is compared as plain text, so attribute order, quoting and spacing count as well
// as the names and types.
TEST_F(RemoteControlTest, DescribesItsMembersWithTheirDispatchIds)
{
    Client client(QStringLiteral("describe"));
    // Introspect belongs to a standard D-Bus interface, so the third argument has to replace the
    // client's default one.
    const QDBusMessage reply =
        client.Call(QStringLiteral("Introspect"), {}, QStringLiteral("org.freedesktop.DBus.Introspectable"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString xml = reply.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"Vantor.Remotecontrol\">")));
    // The two spellings of each name member are separate entries and both must stay:
    // ReportParametersByPosition reads a name through one and writes it through the other.
    for (const char* member : {"start", "Quit", "TestLoadFile", "TestRun", "TestPause", "IsLoaded", "TestStop",
                               "TestStepByStep", "TestSingle", "TestPrintReport", "TestPrintTestSetup",
                               "TestLoadReport", "ReportNumberHeaderParameters", "ReportHeaderParameterValue",
                               "ReportHeaderParamererName", "ReportHeaderParameterName",
                               "ReportNumberFooterParameters", "ReportFooterParameterValue",
                               "ReportFooterParamererName", "ReportFooterParameterName"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<method name=\"%1\">").arg(QLatin1String(member)))) << member;
    // The text ends in an open tag, so the property has to be written as an element with content;
    // a self-closing tag would not match.
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"TestState\" type=\"s\" access=\"read\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"Minimized\" type=\"b\" access=\"write\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"TestEquipmentTested\" type=\"s\" access=\"write\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"ReportName\" type=\"s\" access=\"readwrite\">")));
    // The ids are looked for anywhere in the text, so these two lines do not tie an id to a
    // particular member.
    EXPECT_TRUE(xml.contains(QStringLiteral("value=\"0x60030013\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("value=\"0x68030000\"")));
}

TEST_F(RemoteControlTest, EachConnectionKeepsItsOwnReportSettings)
{
    Client first(QStringLiteral("first"));
    // The connection names must differ, because Qt hands back the existing connection for a name
    // already in use and both clients would then be one peer on the bus.
    Client second(QStringLiteral("second"));
    EXPECT_EQ(first.Get(QStringLiteral("ReportName")).toString(), "temp.rpf");
    EXPECT_EQ(first.Get(QStringLiteral("ReportSaveAfterTest")).toBool(), false);
    EXPECT_EQ(first.Get(QStringLiteral("ReportPrintAfterTest")).toBool(), false);

    // Set only hands back the reply, so its type is checked here; Get and Result record a failure
    // themselves when an error comes back.
    EXPECT_EQ(first.Set(QStringLiteral("ReportName"), QStringLiteral("line 1.rpf")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(first.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
    // Any non-zero number counts as True.
    EXPECT_EQ(first.Set(QStringLiteral("ReportPrintAfterTest"), -1).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(first.Get(QStringLiteral("ReportName")).toString(), "line 1.rpf");
    EXPECT_TRUE(first.Get(QStringLiteral("ReportSaveAfterTest")).toBool());
    EXPECT_TRUE(first.Get(QStringLiteral("ReportPrintAfterTest")).toBool());
    EXPECT_EQ(second.Get(QStringLiteral("ReportName")).toString(), "temp.rpf");
    EXPECT_FALSE(second.Get(QStringLiteral("ReportSaveAfterTest")).toBool());

    // An empty name reads as the default again.
    EXPECT_EQ(first.Set(QStringLiteral("ReportName"), QString()).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(first.Get(QStringLiteral("ReportName")).toString(), "temp.rpf");
    EXPECT_EQ(first.Set(QStringLiteral("ReportPrintAfterTest"), 0).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(first.Get(QStringLiteral("ReportPrintAfterTest")).toBool());

    const QDBusMessage all = second.Call(QStringLiteral("GetAll"), {QStringLiteral("Vantor.Remotecontrol")},
                                         QStringLiteral("org.freedesktop.DBus.Properties"));
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    // A map inside a reply arrives as a still packed QDBusArgument; qdbus_cast unpacks it, where a
    // plain toMap() would give an empty map.
    const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_EQ(values.value(QStringLiteral("TestState")).toString(), "0");
    EXPECT_EQ(values.value(QStringLiteral("ReportName")).toString(), "temp.rpf");
    // Properties that can only be written have no value to give, so GetAll leaves them out instead
    // of failing as a whole.
    EXPECT_FALSE(values.contains(QStringLiteral("Minimized")));
    EXPECT_FALSE(values.contains(QStringLiteral("TestEquipmentTested")));
}

TEST_F(RemoteControlTest, ReadsAndWritesTheTestAndTheRunState)
{
    Client client(QStringLiteral("test"));
    EXPECT_EQ(client.Get(QStringLiteral("TestState")).toString(), "0");
    EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    // The markup characters must come through as they are, neither escaped nor stripped.
    EXPECT_EQ(client.Get(QStringLiteral("TestDescription")).toString(), "Dips on <b>line</b> 1");
    EXPECT_EQ(client.Set(QStringLiteral("TestComment"), QStringLiteral("EUT rebooted at step 3")).type(),
              QDBusMessage::ReplyMessage);
    // Looks at the program's own test object, so a comment merely remembered for the client would
    // not pass.
    EXPECT_EQ(CurrentTest->COMMENTS(), "EUT rebooted at step 3");
    EXPECT_EQ(client.Get(QStringLiteral("TestComment")).toString(), "EUT rebooted at step 3");
    // The client reads the phase by the number it has always had.
    const struct {
        // The numbers are not consecutive, and InItsQuestions reads "0", the same as a program in
        // which no run has been started.
        RunPhase phase;
        const char* state;
    } states[] = {{RunPhase::UnderWay, "1"}, {RunPhase::Ended, "3"}, {RunPhase::Paused, "4"},
                  {RunPhase::InItsQuestions, "0"}};
    for (const auto& state : states) {
        // Needs a name: it lives to the end of this pass, whereas an unnamed temporary would be
        // gone before the Get below is made.
        const testsupport::RunInPhase run(state.phase);
        EXPECT_EQ(client.Get(QStringLiteral("TestState")).toString(), state.state)
            << testing::PrintToString(state.phase);
    }
    // Sets the state that the refused write to TestState further down must leave untouched.
    MarkRunStopped();
    EXPECT_TRUE(client.Result(QStringLiteral("IsLoaded")).toBool());
    ApplicationLoaded = false;
    EXPECT_FALSE(client.Result(QStringLiteral("IsLoaded")).toBool());
    // The flag is global to the program, so it is put back for the calls that follow.
    ApplicationLoaded = true;

    // The equipment name is accepted and kept nowhere.
    EXPECT_EQ(client.Set(QStringLiteral("TestEquipmentTested"), QStringLiteral("Drive unit")).type(),
              QDBusMessage::ReplyMessage);
    // Read-only and write-only properties refuse the other direction.
    EXPECT_EQ(client.Set(QStringLiteral("TestState"), QStringLiteral("1")).errorName(),
              "org.freedesktop.DBus.Error.PropertyReadOnly");
    EXPECT_TRUE(RunMarkedStopped());
    // A property that exists but cannot be read answers InvalidArgs, while a name the interface
    // does not have answers UnknownProperty, so a client can tell the two apart.
    EXPECT_EQ(client.GetMessage(QStringLiteral("TestEquipmentTested")).errorName(),
              "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(client.GetMessage(QStringLiteral("Minimized")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(client.GetMessage(QStringLiteral("Nothing")).errorName(), "org.freedesktop.DBus.Error.UnknownProperty");
    // A number is not turned into text for a string property, although the Boolean properties do
    // take numbers.
    EXPECT_EQ(client.Set(QStringLiteral("TestComment"), 5).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    // The member exists but its file name is missing, hence InvalidArgs and not UnknownMethod.
    EXPECT_EQ(client.Call(QStringLiteral("TestLoadFile")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(client.Call(QStringLiteral("NoSuchMember")).errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
}

TEST_F(RemoteControlTest, AnErrorOfAMemberReachesTheClientWithItsNumberAndText)
{
    Client client(QStringLiteral("error"));
    // With no current report the member has nothing to count, which brings about the error 91
    // expected below.
    CurrentReport.reset();
    const QDBusMessage reply = client.Call(QStringLiteral("ReportNumberHeaderParameters"));
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    // A D-Bus error carries a name and a text but has no field for a number, so the number is the
    // first part of the text.
    EXPECT_EQ(reply.errorName(), "Vantor.Remotecontrol.Error");
    EXPECT_EQ(reply.errorMessage(), "Error 91: Object variable or With block variable not set");
    // The program goes on serving.
    EXPECT_EQ(client.Get(QStringLiteral("TestState")).toString(), "0");
}

// Header and footer parameters by position; a position outside the list
// reads "" and writes nothing.
TEST_F(RemoteControlTest, ReportParametersByPosition)
{
    Client client(QStringLiteral("report"));
    const short headers = CurrentReport->ReportHeaders().Count();
    const short footers = CurrentReport->ReportFooters().Count();
    // Positions start at 1 and the loop below uses both the first and the last one, so an empty
    // list has to end the test here.
    ASSERT_GT(headers, 0);
    ASSERT_GT(footers, 0);
    const QVariant count = client.Result(QStringLiteral("ReportNumberHeaderParameters"));
    // toInt() would accept any integer width, so the 16-bit type on the bus is checked separately.
    EXPECT_EQ(count.typeId(), QMetaType::Short);
    EXPECT_EQ(count.toInt(), headers);
    EXPECT_EQ(client.Result(QStringLiteral("ReportNumberFooterParameters")).toInt(), footers);

    // One row for each list, so that both go through the same checks. The value member reads with
    // one argument and writes with two.
    const struct {
        const char* value;
        const char* valuePut;
        const char* name;
        const char* namePut;
        CReportInfo::Params& (CReportInfo::*list)();
        short count;
    } lists[] = {
        {"ReportHeaderParameterValue", "ReportHeaderParameterValue", "ReportHeaderParameterName",
         "ReportHeaderParamererName", &CReportInfo::ReportHeaders, headers},
        {"ReportFooterParameterValue", "ReportFooterParameterValue", "ReportFooterParameterName",
         "ReportFooterParamererName", &CReportInfo::ReportFooters, footers},
    };
    for (const auto& list : lists) {
        // The member pointer picks the header or the footer list, and the reference keeps params
        // on the report's own list, so writes made over the bus are visible through it.
        CReportInfo::Params& params = (*CurrentReport.*list.list)();
        const QString value = QString::fromLatin1(list.value);
        const QString name = QString::fromLatin1(list.name);
        const QString namePut = QString::fromLatin1(list.namePut);
        EXPECT_EQ(client.Result(name, {QVariant::fromValue<qint16>(1)}).toString(), params.Item(1)->Name());

        // The answer to a write is not used, but Result still records a failure if the call comes
        // back as an error.
        client.Result(value, {QVariant::fromValue<qint16>(list.count), QStringLiteral("Lab 4")});
        EXPECT_EQ(params.Item(list.count)->Value(), "Lab 4");
        EXPECT_EQ(client.Result(value, {QVariant::fromValue<qint16>(list.count)}).toString(), "Lab 4");
        // A plain 32-bit number, as a script passes it, is taken too.
        EXPECT_EQ(client.Result(value, {list.count}).toString(), "Lab 4");
        client.Result(namePut, {QVariant::fromValue<qint16>(1), QStringLiteral("Operator")});
        EXPECT_EQ(params.Item(1)->Name(), "Operator");
        EXPECT_EQ(client.Result(name, {QVariant::fromValue<qint16>(1)}).toString(), "Operator");

        // 0 lies before the first position and count + 1 just past the last. 70000 does not fit 16
        // bits and would wrap to 4464 if it were cut down; it must read as outside, not as an
        // error.
        for (const int outside : {0, list.count + 1, -1, 70000}) {
            EXPECT_EQ(client.Result(value, {outside}).toString(), "") << outside;
            EXPECT_EQ(client.Result(name, {outside}).toString(), "") << outside;
            client.Result(value, {outside, QStringLiteral("ignored")});
            client.Result(namePut, {outside, QStringLiteral("ignored")});
        }
        // An ignored write could still have lengthened the list or landed on another entry, so the
        // length and every entry are checked.
        EXPECT_EQ(params.Count(), list.count);
        for (int i = 1; i <= params.Count(); ++i) {
            EXPECT_NE(params.Item(i)->Value(), "ignored");
            EXPECT_NE(params.Item(i)->Name(), "ignored");
        }
    }
}

TEST_F(RemoteControlTest, SizesAndShowsTheMainWindow)
{
    Client client(QStringLiteral("window"));
    // Hidden first, so that the window being visible afterwards can only come from start.
    Pulse1->hide();
    client.Result(QStringLiteral("start"));
    EXPECT_TRUE(Pulse1->isVisible());

    EXPECT_FALSE(client.Get(QStringLiteral("Maximized")).toBool());
    client.Set(QStringLiteral("Maximized"), true);
    EXPECT_TRUE(Pulse1->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_TRUE(client.Get(QStringLiteral("Maximized")).toBool());
    client.Set(QStringLiteral("Minimized"), true);
    EXPECT_TRUE(Pulse1->windowState().testFlag(Qt::WindowMinimized));
    // While the window is minimized, Maximized reads False, even though it was set to True just
    // before.
    EXPECT_FALSE(client.Get(QStringLiteral("Maximized")).toBool());
    // Maximized False restores the normal state even from minimized.
    client.Set(QStringLiteral("Maximized"), false);
    // Compares the whole state and not one flag, so a maximized flag left behind under the
    // minimized one would be noticed.
    EXPECT_EQ(Pulse1->windowState(), Qt::WindowNoState);
    client.Set(QStringLiteral("Minimized"), 1);
    EXPECT_TRUE(Pulse1->windowState().testFlag(Qt::WindowMinimized));
    client.Set(QStringLiteral("Minimized"), false);
    EXPECT_EQ(Pulse1->windowState(), Qt::WindowNoState);
}

// Each client has its object while it is connected; the newest connected
// one is the object the end of a test asks; the window stays when all
// have gone.
TEST_F(RemoteControlTest, ObjectsLiveAsLongAsTheirClientsConnection)
{
    EXPECT_FALSE(RemoteControlActive);
    EXPECT_EQ(RemoteControlObject(), nullptr);
    Client older(QStringLiteral("older"));
    Client newer(QStringLiteral("newer"));
    older.Set(QStringLiteral("ReportName"), QStringLiteral("older.rpf"));
    EXPECT_TRUE(RemoteControlActive);
    ASSERT_NE(RemoteControlObject(), nullptr);
    // The newer client is already connected but has made no call, and the object is still the
    // older one's; it changes with the newer client's first call below.
    EXPECT_EQ(RemoteControlObject()->ReportName(), "older.rpf");
    newer.Set(QStringLiteral("ReportName"), QStringLiteral("newer.rpf"));
    EXPECT_EQ(RemoteControlObject()->ReportName(), "newer.rpf");

    newer.Leave();
    // The server learns of the departure from the bus some time after Leave returns, so this
    // waits. The pointer is tested first because it may be null in between.
    EXPECT_TRUE(Until([] { return RemoteControlObject() && RemoteControlObject()->ReportName() == "older.rpf"; }));
    EXPECT_TRUE(RemoteControlActive);
    older.Leave();
    EXPECT_TRUE(Until([] { return !RemoteControlActive; }));
    EXPECT_EQ(RemoteControlObject(), nullptr);
    EXPECT_TRUE(Pulse1->isVisible());
    // Losing the last client does not end the service: the name stays on the bus for the next one.
    EXPECT_TRUE(NameOnBus());

    // A new client starts with fresh settings.
    Client later(QStringLiteral("later"));
    EXPECT_EQ(later.Get(QStringLiteral("ReportName")).toString(), "temp.rpf");
}

// With ReportSaveAfterTest the report view, shown at the end of a test with
// the test's result, saves the report under the client's name in the
// settings directory.
TEST_F(RemoteControlTest, ReportSavedAfterATestUnderTheClientsNameInTheSettingsDirectory)
{
    Client client(QStringLiteral("saver"));
    client.Set(QStringLiteral("ReportSaveAfterTest"), true);
    client.Set(QStringLiteral("ReportName"), QStringLiteral("Lab report.rpf"));
    // No run is made here; adding the test to the report and showing the view stand in for the end
    // of one. The client has to stay connected until then, since its settings are what the view
    // goes by.
    CurrentReport->AddTestToReport();
    ShowReportView();
    EXPECT_TRUE(QFile::exists(HomeFile(QStringLiteral("Lab report.rpf"))));
    // The report takes on the full path it was saved under, not the bare name the client gave.
    EXPECT_EQ(CurrentReport->ReportName(), HomeFile(QStringLiteral("Lab report.rpf")));

    // Without a name: temp.rpf, also in the settings directory.
    client.Set(QStringLiteral("ReportName"), QString());
    CurrentReport->AddTestToReport();
    ShowReportView();
    EXPECT_TRUE(QFile::exists(HomeFile(QStringLiteral("temp.rpf"))));
}

TEST_F(RemoteControlTest, PrintsAndLoadsReportsByName)
{
    Client client(QStringLiteral("printer"));
    CurrentReport->SetRepTitle(QStringLiteral("VANTOR Test Report : "));
    ASSERT_TRUE(WriteReportFile(QStringLiteral("kept.rpf")));
    // A bare name is resolved against the settings directory, which is where the print call below
    // finds kept.rpf again.
    ASSERT_TRUE(QFile::exists(HomeFile(QStringLiteral("kept.rpf"))));

    // A missing report: its message is the call's error, no box shows,
    // nothing is printed.
    const QDBusMessage missing = client.Call(QStringLiteral("TestPrintReport"), {QStringLiteral("missing.rpf")});
    ASSERT_EQ(missing.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(missing.errorMessage().contains(QStringLiteral("missing.rpf  Not Found !!"))) << missing.errorMessage().toStdString();
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(printer_->DocumentsEnded(), 0);
    // The report view is open even though the report was not found.
    EXPECT_TRUE(Pulse1->Report->isVisible());

    // A good one: printed once, without a printer dialog.
    EXPECT_TRUE(client.Result(QStringLiteral("TestPrintReport"), {QStringLiteral("kept.rpf")}).toBool());
    // The count runs on through the test: still 1 at the end, it shows that the two TestLoadReport
    // calls print nothing.
    EXPECT_EQ(printer_->DocumentsEnded(), 1);
    EXPECT_TRUE(Shown().isEmpty());

    EXPECT_TRUE(client.Result(QStringLiteral("TestLoadReport"), {HomeFile(QStringLiteral("kept.rpf"))}).toBool());
    const QDBusMessage gone = client.Call(QStringLiteral("TestLoadReport"), {QStringLiteral("gone.rpf")});
    ASSERT_EQ(gone.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(gone.errorMessage().contains(QStringLiteral("gone.rpf  Not Found !!"))) << gone.errorMessage().toStdString();
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(printer_->DocumentsEnded(), 1);
}

TEST_F(RemoteControlTest, TestRunReturnsOnceItsGoPressHasReturned)
{
    Client client(QStringLiteral("runner"));
    auto* timer = Pulse1->findChild<ui::WindowTimer*>(QStringLiteral("tmrOleServer"));
    ASSERT_NE(timer, nullptr);
    // The timer is off before the call and again after it, so no tick is left pending once TestRun
    // has answered.
    EXPECT_FALSE(timer->Enabled());
    // A GO press refused by the validation (a test duration of 0): the wait
    // ends with the press, and the client is told the start was refused,
    // with the validation's message, which no box shows.
    TestTiming->SetTestDuration(0);
    MarkRunStopped();
    const QDBusMessage reply = client.Call(QStringLiteral("TestRun"));
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(reply.errorMessage().startsWith(
        QLatin1String("Error 5: The test was not started: its settings did not pass the validation.\nTest Sequnce "
                      "Error: Message 3 : Zero Step Setup")))
        << reply.errorMessage().toStdString();
    EXPECT_TRUE(Shown().isEmpty());
    // A refused start must not leave the program looking as if a run were under way.
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_EQ(timer->Interval(), 1);
    EXPECT_FALSE(timer->Enabled());
    MarkRunStopped();
}

// Quit unloads the window without a question; the program leaves the bus
// and any later call fails.
TEST_F(RemoteControlTest, QuitClosesTheWindowAndLeavesTheBus)
{
    Client client(QStringLiteral("quitter"));
    // Marks the test as having unsaved changes, which is what would bring up a save question; the
    // empty Shown() at the end proves that none came.
    TestChanged = true;
    // Made directly and held here, so that it outlives Quit and can still be called once the
    // program has left the bus.
    auto object = std::make_shared<Remotecontrol>();
    ASSERT_TRUE(NameOnBus());
    const QDBusMessage reply = client.Call(QStringLiteral("Quit"));
    // The answer to Quit still reaches the client, so the name is given up only after it; hence
    // the wait for the name below.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_FALSE(Pulse1->isVisible());
    EXPECT_EQ(RemoteControlObject(), nullptr);
    EXPECT_TRUE(Until([] { return !NameOnBus(); }));
    EXPECT_FALSE(RemoteControlServerRegistered());
    try {
        // This call does not go over the bus, so the error arrives as a thrown VbError. Returning
        // normally is the failure case, which the next line records.
        object->TestState();
        ADD_FAILURE() << "a member after Quit answered";
    } catch (const VbError& error) {
        EXPECT_EQ(error.Number(), 91);
    }
    EXPECT_TRUE(Shown().isEmpty());
    // Put back because the flag is global and would otherwise carry over beyond this test.
    TestChanged = false;
}

} // namespace
