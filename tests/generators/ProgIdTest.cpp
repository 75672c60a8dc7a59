#include "GeneratorTestSupport.h"

#include "driverlib/transport/frmCommsControl.h"
#include "platform/automation/Automation.h"
#include "sim/SimKyvPexa.h"
#include "sim/SimKyvQuil.h"

#include <QCoreApplication>

using namespace gentest;

namespace {

std::shared_ptr<QObject> Create(const char* progId)
{
    if (qEnvironmentVariableIsEmpty("VANTOR_SERVER_PATH"))
        qputenv("VANTOR_SERVER_PATH", QCoreApplication::applicationDirPath().toUtf8());
    return automation::CreateObject(QString::fromLatin1(progId));
}

QVariant Call(const std::shared_ptr<QObject>& object, const char* member, const QVariantList& args = {})
{
    return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Method, args);
}

QVariant Get(const std::shared_ptr<QObject>& object, const char* member)
{
    return automation::CallByName(object.get(), QString::fromLatin1(member), automation::CallType::Get);
}

template <typename Instrument>
class PtyOf : public ResponderTest {
protected:
    void SetUp() override
    {
        ResponderTest::SetUp();
        link = std::make_unique<sim::PtyLink>(generator);
        ASSERT_TRUE(link->IsOpen()) << link->ErrorText().toStdString();
        ASSERT_TRUE(platform::profile::WriteString("PORTS", "COM7", link->SlavePath(), "SERIAL.INI"));
    }
    void TearDown() override
    {
        frmCommsControl::Instance().comRS232(1).SetPortOpen(false);
        frmCommsControl::Instance().comRS232(2).SetPortOpen(false);
        link.reset();
        ResponderTest::TearDown();
    }
    Instrument generator;
    std::unique_ptr<sim::PtyLink> link;
};

} // namespace

class KyvQuilByProgId : public PtyOf<sim::SimKyvQuil> {};

TEST_F(KyvQuilByProgId, LinkIdentityCommandAndErrorEntry)
{
    auto driver = Create("Trelix32.KyvQuil");
    ASSERT_TRUE(driver);
    automation::CallByName(driver.get(), "Baudrate", automation::CallType::Let, {QStringLiteral("9600")});
    Call(driver, "QuickInitialise", {QStringLiteral("RS232"), QStringLiteral("7"), true, false});
    ASSERT_TRUE(Get(driver, "InstrumentFound").toBool());
    EXPECT_EQ(Call(driver, "NAME", {1}).toString(), QStringLiteral("Kyv,CTRRUXO 4,SN0407,1.31\n"));
    EXPECT_EQ(Get(driver, "Instrumentname").toString(), QStringLiteral("CTRRUXO 4"));
    Call(driver, "SegmentFrequency", {"50", "60", "LIN"});
    EXPECT_TRUE(generator.Received().contains(":LIST:FREQ 50,60,LIN"));

    QStringList stops;
    QObject::connect(static_cast<DriverSkeleton*>(driver.get()), &DriverSkeleton::StopTheTest,
                     [&](const QString& text) { stops << text; });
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
        generator.SetXonXoffFraming(true);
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
    EXPECT_EQ(Get(driver, "Voltage").toString(), QStringLiteral("150"));
    EXPECT_TRUE(generator.Received().contains(":VOLT 200"));

    // An entry whose code holds "-" fails the serial exchange as well: the
    // entry is shown, then the link is reported lost once.
    automation::CallByName(driver.get(), "AutoCheckForErrors", automation::CallType::Let, {true});
    generator.PushErrorReply("-222,\"Range\"");
    AnswerBoxes(2);
    QSignalSpy states(static_cast<DriverSkeleton*>(driver.get()), &DriverSkeleton::ReflectCommsState);
    automation::CallByName(driver.get(), "PulseWidth", automation::CallType::Let, {QStringLiteral("1")});
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown().at(0).prompt, QStringLiteral("-222,\"Range\""));
    EXPECT_EQ(Shown().at(1).title, QStringLiteral("Communications Error"));
    EXPECT_EQ(States(states), QList<int>{2});
    EXPECT_FALSE(Get(driver, "InstrumentFound").toBool());
}

TEST(GeneratorRelease, ReleasedByTheClientInsideItsOwnEvent)
{
    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimKyvQuil generator;
    sim::GpibAttachment attachment(bus.bus(), 6, generator);
    auto driver = Create("Trelix32.KyvQuil");
    ASSERT_TRUE(driver);
    Call(driver, "QuickInitialise", {QStringLiteral("IEEE"), QStringLiteral("6"), true, false});
    generator.PushErrorReply("-310,\"306\"");
    QObject::connect(static_cast<DriverSkeleton*>(driver.get()), &DriverSkeleton::StopTheTest,
                     [&](const QString&) { driver.reset(); });
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    const QVariant result = automation::CallByName(driver.get(), "Start", automation::CallType::Method, {});
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(driver, nullptr);
    EXPECT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    ui::TestResponder::Instance().Clear();
}
