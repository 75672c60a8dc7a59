/*
 * Drives the generator drivers the way an outside client would: objects are created by ProgID, and
 * members are called by name with QVariant arguments. Simulated instruments answer over a
 * pseudo-terminal or a simulated GPIB bus, so each test follows a call from its name down to the
 * command received and back to the result, message box or signal. The tests cover identity, error
 * entries, full downloads and a client that drops the driver inside one of its events. In each,
 * QuickInitialise has to come before calls that talk to the instrument.
 */
#include "GeneratorTestSupport.h"

#include "driverlib/transport/frmCommsControl.h"
#include "platform/automation/Automation.h"
#include "sim/SimKyvPexa.h"
#include "sim/SimKyvQuil.h"
#include "tests/support/FastClock.h"

#include <QCoreApplication>

using namespace gentest;

namespace {

// The server path defaults to the test program's own directory. A value already in the environment
// wins, while an empty one counts as unset. The variable stays set for later tests in the same
// process, and a QCoreApplication must exist for the directory lookup.
std::shared_ptr<QObject> Create(const char* progId)
{
    if (qEnvironmentVariableIsEmpty("VANTOR_SERVER_PATH"))
        qputenv("VANTOR_SERVER_PATH", QCoreApplication::applicationDirPath().toUtf8());
    return automation::CreateObject(QString::fromLatin1(progId));
}

// A misspelt member name still compiles and shows up only when the test runs.
QVariant Call(const std::shared_ptr<QObject>& object, const char* member, const QVariantList& args = {})
{
    return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Method, args);
}

QVariant Get(const std::shared_ptr<QObject>& object, const char* member)
{
    return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Get);
}

// The base class depends on the template argument, so its member is reachable only through this->.
// The reference is bound after the base is constructed and gives the tests a clearer name for the
// same simulator.
template <typename Instrument>
class PtyOf : public PtyBench<Instrument> {
protected:
    Instrument& generator = this->instrument;
};

} // namespace

class KyvQuilByProgId : public PtyOf<sim::SimKyvQuil> {};

TEST_F(KyvQuilByProgId, LinkIdentityCommandAndErrorEntry)
{
    auto driver = Create("Trelix32.KyvQuil");
    ASSERT_TRUE(driver);
    // Set before QuickInitialise so that the link is opened at this rate.
    automation::CallByName(driver.get(), "Baudrate", automation::CallType::Let, {QStringLiteral("9600")});
    Call(driver, "QuickInitialise", {QStringLiteral("RS232"), QStringLiteral("7"), true, false});
    ASSERT_TRUE(Get(driver, "InstrumentFound").toBool());
    EXPECT_EQ(Call(driver, "NAME", {1}).toString(), QStringLiteral("Kyv,CTRRUXO 4,V 2.10,V 3.05,ARB 1,V 1.20,V 1.31,ARB 2,VARB,VARB\n"));
    // The instrument name is the second comma-separated field of the identity reply above.
    EXPECT_EQ(Get(driver, "Instrumentname").toString(), QStringLiteral("CTRRUXO 4"));
    Call(driver, "SegmentFrequency", {"50", "60", "LIN"});
    EXPECT_TRUE(generator.Received().contains(":LIST:FREQ 50,60,LIN"));

    QStringList stops;
    // The cast is unchecked and relies on the ProgID yielding a DriverSkeleton; it is needed for
    // the typed signal connection.
    QObject::connect(static_cast<DriverSkeleton*>(driver.get()), &DriverSkeleton::StopTheTest,
                     [&](const QString& text) { stops << text; });
    // The entry waits in the simulator until the driver's next error query, which MultiStop
    // triggers. The same text then has to reach both the box and the StopTheTest signal.
    generator.PushErrorReply("-221,\"Settings conflict\"");
    AnswerBoxes(1);
    Call(driver, "MultiStop");
    ASSERT_EQ(Shown().size(), 1);
    // The serial reply keeps its line end.
    EXPECT_EQ(Shown().at(0).prompt, QStringLiteral("-221,\"Settings conflict\"\n"));
    EXPECT_EQ(stops, QStringList{QStringLiteral("-221,\"Settings conflict\"\n")});
}

class KyvPexaByProgId : public PtyOf<sim::SimKyvPexa> {
protected:
    void SetUp() override
    {
        // The framing is switched on before the base SetUp runs, so it is in force from the start
        // of the link.
        instrument.SetXonXoffFraming(true);
        PtyOf<sim::SimKyvPexa>::SetUp();
    }
};

TEST_F(KyvPexaByProgId, LinkIdentityCommandAndErrorEntry)
{
    auto driver = Create("Trelix32.KyvPexa");
    ASSERT_TRUE(driver);
    Call(driver, "QuickInitialise", {QStringLiteral("RS232"), QStringLiteral("7"), false, false});
    ASSERT_TRUE(Get(driver, "InstrumentFound").toBool());
    EXPECT_EQ(Call(driver, "NAME", {1}).toString(), QStringLiteral("Kyv,KYVPEXA 2,SN0311,1.75 KEBU 3902"));
    automation::CallByName(driver.get(), "Voltage", automation::CallType::Let, {QStringLiteral("200")});
    // The getter doesn't echo the value just set: 200 goes out, 150 comes back.
    EXPECT_EQ(Get(driver, "Voltage").toString(), QStringLiteral("150"));
    EXPECT_TRUE(generator.Received().contains(":VOLT 200"));

    // An entry whose code holds "-" fails the serial exchange as well: the
    // entry is shown, then the link is reported lost once.
    automation::CallByName(driver.get(), "AutoCheckForErrors", automation::CallType::Let, {true});
    generator.PushErrorReply("-222,\"Range\"");
    AnswerBoxes(2);
    // The spy is created after the link is up, so it records only the state change caused by the
    // failure. A second report would add another 2 to the list and fail the test.
    QSignalSpy states(static_cast<DriverSkeleton*>(driver.get()), &DriverSkeleton::ReflectCommsState);
    automation::CallByName(driver.get(), "PulseWidth", automation::CallType::Let, {QStringLiteral("1")});
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown().at(0).prompt, QStringLiteral("-222,\"Range\""));
    EXPECT_EQ(Shown().at(1).title, QStringLiteral("Communications Error"));
    EXPECT_EQ(States(states), QList<int>{2});
    EXPECT_FALSE(Get(driver, "InstrumentFound").toBool());
}

// The StopTheTest handler drops the test's only reference to the driver while Start is still on
// the call stack. CallByName was given just a raw pointer, so the call has to unwind without help
// from the client and returns an invalid QVariant.
TEST(GeneratorRelease, ReleasedByTheClientInsideItsOwnEvent)
{
    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimKyvQuil generator;
    // The attachment address 6 must match the one passed to QuickInitialise. The bus, generator
    // and attachment are declared before the driver and therefore outlive it.
    sim::GpibAttachment attachment(bus.bus(), 6, generator);
    auto driver = Create("Trelix32.KyvQuil");
    ASSERT_TRUE(driver);
    Call(driver, "QuickInitialise", {QStringLiteral("IEEE"), QStringLiteral("6"), true, false});
    generator.PushErrorReply("-310,\"306\"");
    QObject::connect(static_cast<DriverSkeleton*>(driver.get()), &DriverSkeleton::StopTheTest,
                     [&](const QString&) { driver.reset(); });
    // This test has no bench fixture, so it clears the responder itself at both ends to keep boxes
    // from leaking between tests.
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    const QVariant result = automation::CallByName(driver.get(), "Start", automation::CallType::Method, {});
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(driver, nullptr);
    EXPECT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    ui::TestResponder::Instance().Clear();
}

// ------------------------------------------------------------------ full downloads by ProgID

TEST_F(KyvQuilByProgId, FullCarrierDownload)
{
    // The 10 s erase wait takes no time; each reply keeps its real timeout.
    testsupport::SkipWaitsClock skipping;
    testsupport::ScopedClock scoped(skipping);
    QTemporaryDir dir;
    const QByteArray bytes = Record(1, QByteArray("\x00\x0D\x11\x13\xFF", 5)) + Record(2, QByteArray(200, 'x'))
        + Record(255, QByteArray(1, char(0)));
    const QString path = WriteFile(dir, "CARRIER.BIN", bytes);
    auto driver = Create("Trelix32.KyvQuil");
    Call(driver, "QuickInitialise", {QStringLiteral("RS232"), QStringLiteral("7"), false, false});
    ASSERT_TRUE(Get(driver, "InstrumentFound").toBool());
    AnswerBoxes(1);
    EXPECT_TRUE(Call(driver, "DownLoadFirmWare", {QStringLiteral("1"), path}).toBool());
    EXPECT_EQ(generator.Loaded(), bytes);
    EXPECT_TRUE(Get(driver, "DownloadingFirmware").toBool());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Stelvar Download"));
}

TEST_F(KyvPexaByProgId, FullDownload)
{
    QTemporaryDir dir;
    // char(17) is XON, and the link uses XON/XOFF framing, so a hundred of them in a row show
    // whether payload bytes are kept apart from flow control.
    const QByteArray bytes = Record(1, QByteArray("\x01\xFF\x07\x05\x27\x00", 6)) + Record(2, QByteArray(100, char(17)))
        + Record(255, QByteArray(1, char(0)));
    const QString path = WriteFile(dir, "PEXA.BIN", bytes);
    auto driver = Create("Trelix32.KyvPexa");
    Call(driver, "QuickInitialise", {QStringLiteral("RS232"), QStringLiteral("7"), false, false});
    ASSERT_TRUE(Get(driver, "InstrumentFound").toBool());
    // The first box states the current version, taken from the end of the identity reply, and
    // comes before the download's closing box.
    AnswerBoxes(2);
    EXPECT_TRUE(Call(driver, "DownLoadFirmWare", {path}).toBool());
    EXPECT_EQ(generator.Loaded(), bytes);
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral(" is 1.75 KEBU 3902.\n")));
    // The log switch is on after this download, whereas KyvQuil's GPIB tests expect it off.
    EXPECT_TRUE(Get(driver, "mVisa").value<QObject*>()->property("TxRXlogStatus").toBool());
}
