/*
 * Exercises DriverSkeleton, the base the generator drivers share, through Probe, a small subclass
 * with an identity call, a free query and a translation that records its input. QuilLike and
 * PexaLike supply two sets of traits, so the same skeleton is tested in both configurations. The
 * tests go from construction and property writes to GPIB and then serial links: QuickInitialise
 * opens the link, Probe's calls exchange a line and run the checks, and CloseComms ends it.
 * Results are read from ReflectCommsState, InstrumentFound, VisaErrorCode and the message boxes; a
 * test that expects a box queues its answer before the call that raises it.
 */
#include "GeneratorTestSupport.h"

#include "common/VbError.h"
#include "driverlib/transport/frmCommsControl.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FastClock.h"

using namespace gentest;

namespace {

// serialControl is both the number of the shared serial control and the link handle of a new
// driver, and serialTransport is the class name of its first transport. The tokens are looked for
// inside the name field of the identity, ignoring case: "CTRRUXO 5" is accepted through "CTR",
// "kyvquil 2" through "KYVQUIL".
DriverSkeleton::Traits QuilLike()
{
    DriverSkeleton::Traits t;
    t.label = QStringLiteral("KYVQUIL");
    t.serialControl = 2;
    t.serialTransport = QStringLiteral("CRS232");
    t.modelTokens = QStringList{"KYVQUIL", "PEXA", "CTR", "QOX"};
    return t;
}

DriverSkeleton::Traits PexaLike()
{
    DriverSkeleton::Traits t;
    t.label = QStringLiteral("KYVPEXA");
    t.serialControl = 1;
    t.serialTransport = QStringLiteral("CRS232Pexa");
    // With this off, initialising leaves the settings and handshaking of the serial control as
    // they were, even when the driver was given a baud rate.
    t.applySerialSettings = false;
    t.tagOnEveryLink = true;
    t.modelTokens = QStringList{"KYVPEXA", "PEXA"};
    t.errorQueryWait = 150;
    t.linkCheckAfterErrorQuery = true;
    t.focusBackOnLinkCheck = true;
    return t;
}

// The skeleton with a plain identity member and a translation that only
// records what it was given.
class Probe : public DriverSkeleton {
public:
    explicit Probe(Traits traits)
        : DriverSkeleton(std::move(traits), nullptr)
    {
    }
    // The link is checked before the reply is used. An empty reply skips Extractinfo, so the
    // fields keep their earlier values and CheckForTheCorrectInstrument then judges the stored
    // name, not the reply.
    QString NAME()
    {
        return Guard([&] {
            const QString reply = ExchangeLine(QStringLiteral("*IDN?"));
            CheckTheVisaError(false, false, QString());
            if (!reply.isEmpty())
                Extractinfo(reply);
            CheckForTheCorrectInstrument();
            CheckTheVisaError(false, false, QString());
            return reply;
        });
    }
    // Sends the text as given. An error raised by the exchange passes out through Guard to the
    // caller, which the test with a client's own transport relies on.
    QVariant Query(const QString& command)
    {
        return Guard([&] {
            const QString reply = ExchangeLine(command);
            CheckAfterCommand();
            return QVariant(reply);
        });
    }
    QStringList translated;

protected:
    qint16 TranslateInstrumentErrorCode(const QString& reply) override
    {
        // The fixed 7 does not occur in the replies used here, so a test can tell that the code
        // handed to the caller is this return value and not the number in the instrument's reply.
        translated << reply;
        return 7;
    }
};

} // namespace

TEST(DriverSkeleton, CreationValues)
{
    struct Case {
        const char* what;
        DriverSkeleton::Traits traits;
        QString transport;
        int handle;
    };
    const QList<Case> cases = {{"newer generator", QuilLike(), "CRS232", 2},
                               {"older generator", PexaLike(), "CRS232Pexa", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe driver(c.traits);
        // Transport and handle are in place from construction, before a link is opened, so neither
        // one shows that a connection exists.
        EXPECT_EQ(TransportClass(driver.mVisa()), c.transport);
        EXPECT_EQ(driver.LinkHandle(), c.handle);
        EXPECT_FALSE(driver.AutoCheckForErrors());
        EXPECT_FALSE(driver.InstrumentFound());
        EXPECT_FALSE(driver.DownloadingFirmware());
        EXPECT_EQ(driver.VisaError().typeId(), QMetaType::Int);
        EXPECT_EQ(driver.VisaError().toInt(), 0);
        EXPECT_TRUE(driver.CommsType().isEmpty());
        EXPECT_TRUE(driver.VISAInstrumentName().isEmpty());
        // Automatic checking is off: nothing is sent and the result is the
        // empty variant, not an empty text.
        const QVariant result = driver.CheckForInstrumentError(true);
        EXPECT_FALSE(result.isValid());
        EXPECT_TRUE(driver.translated.isEmpty());
    }
}

TEST(DriverSkeleton, TransportChoice)
{
    // set makes a single property write on a new Probe; commsType and transport are what that
    // write must lead to.
    struct Case {
        const char* what;
        std::function<void(Probe&)> set;
        QString commsType;
        QString transport;
    };
    // The two properties treat case differently. setCommsType picks GPIB for the exact text "IEEE"
    // and keeps whatever text it was given, while setVISAInstrumentName ignores case and rewrites
    // the link kind itself: "gpib0::4::INSTR" gives "IEEE".
    const QList<Case> cases = {
        {"RS232", [](Probe& d) { d.setCommsType("RS232"); }, "RS232", "CRS232Pexa"},
        {"IEEE", [](Probe& d) { d.setCommsType("IEEE"); }, "IEEE", "CIEEE"},
        {"lower-case ieee is serial", [](Probe& d) { d.setCommsType("ieee"); }, "ieee", "CRS232Pexa"},
        {"anything else is serial", [](Probe& d) { d.setCommsType("USB"); }, "USB", "CRS232Pexa"},
        {"GPIB name in any case", [](Probe& d) { d.setVISAInstrumentName("gpib0::4::INSTR"); }, "IEEE", "CIEEE"},
        {"serial name", [](Probe& d) { d.setVISAInstrumentName("ASRL1::INSTR"); }, "RS232", "CRS232Pexa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe driver(PexaLike());
        c.set(driver);
        EXPECT_EQ(driver.CommsType(), c.commsType);
        EXPECT_EQ(TransportClass(driver.mVisa()), c.transport);
    }
}

// The property accepts a variant and stores an integer: the text "12" becomes 12 and -3.0 becomes
// -3. A text that is no number raises error 13, Visual Basic's type mismatch.
TEST(DriverSkeleton, VisaErrorWrites)
{
    Probe driver(QuilLike());
    driver.setVisaError(QVariant(QStringLiteral("12")));
    EXPECT_EQ(driver.VisaError(), QVariant(12));
    driver.setVisaError(QVariant(-3.0));
    EXPECT_EQ(driver.VisaError(), QVariant(-3));
    EXPECT_EQ(testsupport::ErrorOf([&] { driver.setVisaError(QVariant(QStringLiteral("x"))); }), 13);
}

// ------------------------------------------------------------------ GPIB

class SkeletonGpib : public GpibGeneratorBench {};

TEST_F(SkeletonGpib, QuickInitialiseBuildsTheDriversOwnGpibName)
{
    Probe driver(QuilLike());
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    // "GPIB" is not "IEEE", but the GPIB name gets the GPIB transport.
    driver.QuickInitialise(QStringLiteral("GPIB"), QString::number(kAddress), true, false);
    // The name is put together from the kind and the bare address, here "GPIB" and 9, with no
    // board number after "GPIB".
    EXPECT_EQ(driver.VISAInstrumentName(), QStringLiteral("GPIB::9::INSTR"));
    EXPECT_EQ(driver.CommsType(), QStringLiteral("GPIB"));
    EXPECT_EQ(TransportClass(driver.mVisa()), QStringLiteral("CIEEE"));
    EXPECT_TRUE(driver.AutoCheckForErrors());
    EXPECT_TRUE(driver.InstrumentFound());
    EXPECT_EQ(driver.VisaErrorCode(), 0);
    // The first check runs before the instrument counts as found.
    EXPECT_EQ(States(states), (QList<int>{1}));
    EXPECT_TRUE(instrument.Received().isEmpty()) << "Initialise sends nothing";
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(SkeletonGpib, IdentityFields)
{
    struct Case {
        const char* what;
        QByteArray reply;
        QStringList fields; // manufacturer, name, serial, firmware
        bool found;
    };
    // The reply is cut at its commas. Just the firmware field is trimmed, so "  2.10  " becomes
    // "2.10" while " SN 7" keeps its blank, and a fifth field is dropped. Without commas the whole
    // reply lands in the manufacturer and the name stays empty, which is why "KYVQUIL" alone does
    // not count as found.
    const QList<Case> cases = {
        {"five fields, the fourth trimmed", "Kyv Ltd, KyvQuiL 4 , SN 7,  2.10  ,extra",
         {"Kyv Ltd", " KyvQuiL 4 ", " SN 7", "2.10"}, true},
        {"four fields", "Kyv,kyvquil 2,123, 1.0 ", {"Kyv", "kyvquil 2", "123", "1.0"}, true},
        {"no commas", "KYVQUIL", {"KYVQUIL", "", "", ""}, false},
        {"an older model token", "Kyv,CTRRUXO 5,1,2", {"Kyv", "CTRRUXO 5", "1", "2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        instrument.SetReply("*IDN?", c.reply);
        Probe driver(QuilLike());
        driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), false, false);
        // Traffic is compared from this mark on, so it must show the one identity query and no
        // error query, as automatic checking is off.
        Mark();
        EXPECT_EQ(driver.NAME(), QString::fromLatin1(c.reply));
        EXPECT_EQ(Traffic(), QByteArray("*IDN?\r\n"));
        const QStringList got{driver.Manufacturer(), driver.Instrumentname(), driver.InstrumentSerialNumber(),
                              driver.FirmwareVersion()};
        EXPECT_EQ(got, c.fields);
        EXPECT_EQ(driver.InstrumentFound(), c.found);
        // Holds for the reply without commas as well: an empty name leaves the instrument not
        // found without a box, whereas a wrong name brings one up, as the next test shows.
        EXPECT_TRUE(Shown().isEmpty());
    }
}

TEST_F(SkeletonGpib, EmptyIdentityKeepsTheFieldsAndAWrongOneShowsTheBox)
{
    Probe driver(QuilLike());
    driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), false, false);
    // Set by hand so that the checks below can tell kept fields from ones cleared or read anew.
    driver.setInstrumentname(QStringLiteral("Other 3"));
    driver.setManufacturer(QStringLiteral("M"));
    instrument.SetReply("*IDN?", "");
    instrument.SetSilent(true);
    // Queued first, because the box comes up inside NAME and is answered there.
    AnswerBoxes(1);
    driver.NAME();
    EXPECT_EQ(driver.Manufacturer(), QStringLiteral("M"));
    EXPECT_EQ(driver.Instrumentname(), QStringLiteral("Other 3"));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Communications Error"));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("The reading from the instrument was Other 3.")));
    // Both generator classes name the older generator as the one expected.
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("The software expected an KYVPEXA")));
    EXPECT_FALSE(driver.InstrumentFound());
}

TEST_F(SkeletonGpib, ErrorQueryOnlyWithAutomaticChecking)
{
    instrument.PushError(-113, QStringLiteral("Undefined header"));
    Probe driver(PexaLike());
    // The third argument switches automatic checking on; without it CheckForInstrumentError sends
    // nothing and returns an empty variant.
    driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), true, false);
    Mark();
    const QVariant code = driver.CheckForInstrumentError(true);
    EXPECT_EQ(Traffic(), QByteArray(":SYST:ERR?\r\n"));
    // The qint16 of TranslateInstrumentErrorCode keeps its type in the variant, so a client sees a
    // Short and not an Int.
    EXPECT_EQ(code.typeId(), QMetaType::Short);
    EXPECT_EQ(code.toInt(), 7);
    ASSERT_EQ(driver.translated.size(), 1);
    EXPECT_EQ(driver.translated.at(0), QStringLiteral("-113,\"Undefined header\""));
    // Without echo the entry is read and dropped.
    Mark();
    EXPECT_FALSE(driver.CheckForInstrumentError(false).isValid());
    EXPECT_EQ(Traffic(), QByteArray(":SYST:ERR?\r\n"));
    EXPECT_EQ(driver.translated.size(), 1);
}

// State 1 reports a working link and 2 a closed or lost one. A check signals when the result has
// changed, or when its first argument forces it, and only while the instrument is found or
// firmware is being downloaded.
TEST_F(SkeletonGpib, LinkCheckEvents)
{
    Probe driver(QuilLike());
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), false, false);
    // QuickInitialise has already signalled 1; clearing the spy leaves just the events of the
    // explicit checks.
    states.clear();
    driver.CheckTheVisaError(false, false, QString());
    EXPECT_TRUE(states.isEmpty()) << "nothing changed";
    driver.CheckTheVisaError(true, false, QString());
    EXPECT_EQ(States(states), QList<int>{1}) << "forced";

    // Inactive: neither found nor downloading; the previous result still follows.
    driver.CloseComms();
    states.clear();
    // An error on an active link would bring an event; here even the forced check must stay quiet,
    // since CloseComms has left the instrument not found.
    driver.setVisaError(5);
    driver.CheckTheVisaError(true, false, QString());
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(Shown().isEmpty());

    // Downloading keeps the checks active while the instrument is not found.
    driver.setDownloadingFirmware(true);
    // The quiet check above still took 5 over as the previous result. Going back to 0 is therefore
    // a change, so the next check signals 1 without being forced and marks the instrument as found
    // again.
    driver.setVisaError(0);
    driver.CheckTheVisaError(false, false, QString());
    EXPECT_EQ(States(states), QList<int>{1});
    EXPECT_TRUE(driver.InstrumentFound());
}

// Closing differs from losing the link: a lost link or a missing port sets the handle to -1, as
// the serial tests show, while CloseComms leaves it. A handle that is not -1 is thus no proof of
// an open link.
TEST_F(SkeletonGpib, CloseCommsKeepsTheHandle)
{
    Probe driver(QuilLike());
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    driver.QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), false, false);
    const qint16 handle = driver.LinkHandle();
    states.clear();
    driver.CloseComms();
    EXPECT_EQ(States(states), QList<int>{2});
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_EQ(driver.LinkHandle(), handle);
}

TEST_F(SkeletonGpib, ReleasedInsideAnEventHandler)
{
    // Held as a client holds a driver it created by name.
    std::shared_ptr<Probe> driver(new Probe(QuilLike()), automation::Release);
    // The handler empties the shared pointer while the call is still running, so the call is made
    // through a raw pointer.
    Probe* raw = driver.get();
    int calls = 0;
    bool deleted = false;
    QObject::connect(raw, &QObject::destroyed, [&] { deleted = true; });
    QObject::connect(raw, &DriverSkeleton::ReflectCommsState, [&](int) {
        ++calls;
        driver.reset();
        // Kept alive to the end of the call that raised the event.
        EXPECT_FALSE(deleted);
    });
    // The handler gives up the last reference during this call and the driver is destroyed by the
    // time it returns. raw dangles from then on, so the checks below use local variables only.
    const QVariant result = raw->QuickInitialise(QStringLiteral("IEEE"), QString::number(kAddress), true, false);
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(driver, nullptr);
    EXPECT_TRUE(deleted);
}

TEST_F(SkeletonGpib, AClientTransportWithoutTheMemberFailsToTheClient)
{
    Probe driver(QuilLike());
    // Declared after the driver and so destroyed before it; by then the driver's transport has
    // been replaced by null.
    QObject plain;
    driver.setmVisa(&plain);
    // Visual Basic's numbers reach the client: 438 for an object that lacks the member called, and
    // 91 below for no object at all.
    EXPECT_EQ(testsupport::ErrorOf([&] { driver.Query(QStringLiteral("*RST")); }), 438);
    driver.setmVisa(nullptr);
    EXPECT_EQ(testsupport::ErrorOf([&] { driver.Query(QStringLiteral("*RST")); }), 91);
}

// ------------------------------------------------------------------ serial

class SkeletonSerial : public PtyGeneratorBench {};

TEST_F(SkeletonSerial, InitialiseAppliesTheClassSettings)
{
    // The controls are shared by all drivers and keep their state after a driver is gone, so the
    // two blocks can be checked through them.
    auto& control2 = frmCommsControl::Instance().comRS232(2);
    auto& control1 = frmCommsControl::Instance().comRS232(1);
    {
        Probe driver(QuilLike());
        driver.setBaudrate(QStringLiteral("19200"));
        driver.setParity(QStringLiteral("2"));
        driver.setStopBits(QStringLiteral("20"));
        driver.setDataBits(QStringLiteral("7"));
        driver.QuickInitialise(QStringLiteral("RS232"), QString::number(kPort), false, false);
        EXPECT_EQ(driver.VISAInstrumentName(), QStringLiteral("ASRL7::INSTR"));
        EXPECT_TRUE(driver.InstrumentFound());
        EXPECT_EQ(driver.LinkHandle(), 2);
        EXPECT_EQ(control2.Tag(), QStringLiteral("KYVQUIL"));
        // Parity "2" becomes E and stop bits "20" become 2, which with 19200 baud and 7 data bits
        // gives "19200,E,7,2".
        EXPECT_EQ(control2.Settings(), QStringLiteral("19200,E,7,2"));
        EXPECT_EQ(control2.Handshaking(), 1);
        EXPECT_TRUE(control2.PortOpen());
        // Both blocks use the same port through different controls, so this one is closed before
        // control 1 opens it.
        driver.CloseComms();
    }
    {
        // Preset to values that differ from the driver's 19200 baud, with a lower-case n, so that
        // any rewriting of the settings would show.
        control1.SetSettings(QStringLiteral("4800,n,8,1"));
        control1.SetHandshaking(0);
        Probe driver(PexaLike());
        driver.setBaudrate(QStringLiteral("19200"));
        driver.QuickInitialise(QStringLiteral("RS232"), QString::number(kPort), false, false);
        EXPECT_TRUE(driver.InstrumentFound());
        EXPECT_EQ(driver.LinkHandle(), 1);
        EXPECT_EQ(control1.Tag(), QStringLiteral("KYVPEXA"));
        EXPECT_EQ(control1.Settings(), QStringLiteral("4800,n,8,1")) << "the older generator applies none";
        EXPECT_EQ(control1.Handshaking(), 0);
        driver.CloseComms();
    }
}

TEST_F(SkeletonSerial, AMissingPortIsReportedOnce)
{
    Probe driver(QuilLike());
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    AnswerBoxes(1);
    // Port 8 is not the bench's port, which is 7, so opening fails inside this call: one event
    // with state 2, one box, and the handle set to -1.
    driver.QuickInitialise(QStringLiteral("RS232"), QStringLiteral("8"), false, false);
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_EQ(driver.VisaErrorCode(), 3);
    EXPECT_EQ(driver.LinkHandle(), -1);
    EXPECT_EQ(States(states), (QList<int>{2}));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Communications Error"));
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("8")));
}

TEST_F(SkeletonSerial, ALostLinkIsReportedOnce)
{
    // Real read timeouts: the reply over the pseudo-terminal may be late on
    // a busy machine, and only the silent exchange waits its timeout out.
    testsupport::SkipWaitsClock skipping;
    testsupport::ScopedClock useSkipping(skipping);
    instrument.SetReply("*IDN?", "Kyv,KYVQUIL 1,2,3");
    Probe driver(QuilLike());
    QSignalSpy states(&driver, &DriverSkeleton::ReflectCommsState);
    driver.QuickInitialise(QStringLiteral("RS232"), QString::number(kPort), false, false);
    ASSERT_TRUE(driver.InstrumentFound());
    // The line feed stays on the end of the serial reply, whereas over GPIB NAME returns the text
    // without one.
    EXPECT_EQ(driver.NAME(), QStringLiteral("Kyv,KYVQUIL 1,2,3\n"));
    instrument.SetSilent(true);
    AnswerBoxes(1);
    // The first silent call loses the link, signals 2 and shows the box. The instrument then no
    // longer counts as found, which makes the link check inactive, so the second call adds neither
    // an event nor a box.
    driver.NAME();
    driver.NAME();
    EXPECT_EQ(States(states), (QList<int>{1, 2}));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().at(0).title, QStringLiteral("Communications Error"));
    EXPECT_EQ(driver.LinkHandle(), -1);
    EXPECT_FALSE(driver.InstrumentFound());
}
