#include "ACSRCTest.h"

#include "common/VbError.h"

namespace {

const QStringList kDipLines = {
    "*CLS", ":SOUR:VOLT 230", kErr, "TRIG:SYNC:SOURCE PHASE", kErr, "TRIG:COUN ALL", kErr, "VOLT:MODE LIST", kErr,
    "FREQ:MODE LIST", kErr, "LIST:VOLT 92,230", kErr, "LIST:FREQ 50,50", "~500", kErr, "LIST:DWELL 0.02,10",
    "~500", kErr, "LIST:DWELL?", kErr, "LIST:VOLT:SLEW MAX,MAX", "~500", kErr, "TRIG:SYNC:PHASE 90", kErr,
    "LIST:COUNT 3", "~2000", kErr, "LIST:COUNT?", kErr, "LIST:STEP AUTO", kErr, "INIT:IMM", kErr, "TRIG:STAT?"};

QVariant Dips(ACSRC& driver, const QString& angle = QStringLiteral(" 90"))
{
    return driver.VoltageDips("230", "92", "10", "0.02", "3", "50", angle);
}

} // namespace

TEST_F(SourceBench, VoltageDipsSendsItsFourteenLinesWithTheirWaits)
{
    ACSRC driver;
    Open(driver);
    Dips(driver);
    EXPECT_EQ(Traffic(), kDipLines);
    EXPECT_EQ(source.ListVoltage(), (QStringList{"92", "230"}));
    EXPECT_EQ(source.ListDwell(), (QStringList{"0.02", "10"}));
    EXPECT_EQ(source.ListCount(), 3);
    EXPECT_DOUBLE_EQ(source.TriggerSyncPhase(), 90);
    EXPECT_EQ(source.ListStarts(), 1);
    EXPECT_EQ(source.ErrorCount(), 0);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(SourceBench, VoltageDipsInsertsTheTextsAsPassed)
{
    ACSRC driver;
    Open(driver);
    driver.VoltageDips("230.50", "0", "1.5", "0.010", "1", "60", "90");
    const QStringList traffic = Traffic();
    for (const char* line : {":SOUR:VOLT 230.50", "LIST:VOLT 0,230.50", "LIST:FREQ 60,60", "LIST:DWELL 0.010,1.5",
                             "TRIG:SYNC:PHASE90", "LIST:COUNT 1"})
        EXPECT_TRUE(traffic.contains(QString::fromLatin1(line))) << line;
}

TEST_F(SourceBench, AnErrorAfterOneLineDoesNotStopTheDips)
{
    ACSRC driver;
    Open(driver);
    source.InjectErrorOn("LIST:VOLT", -222, QStringLiteral("Data out of range"));
    Dips(driver);
    EXPECT_EQ(Traffic(), kDipLines);
    EXPECT_EQ(source.ListStarts(), 1);
}

TEST_F(SourceBench, TransientProgressReturnsTheTriggerStateAsDelivered)
{
    ACSRC driver;
    Open(driver);
    EXPECT_TRUE(driver.TransientProgress().contains(QStringLiteral("IDLE")));
    EXPECT_EQ(Traffic(), (QStringList{"TRIG:STAT?", kErr}));
    Dips(driver); // 3 x 10.02 s of list; the member's own waits take 2 s of it
    EXPECT_TRUE(driver.TransientProgress().contains(QStringLiteral("BUSY")));
    clock.clock().Advance(28100);
    EXPECT_TRUE(driver.TransientProgress().contains(QStringLiteral("IDLE")));
    driver.VoltageDips("230", "92", "10", "0.02", "3", "50", " 90");
    driver.StopTest(1);
    EXPECT_TRUE(driver.TransientProgress().contains(QStringLiteral("IDLE")));
    EXPECT_EQ(source.Aborts(), 1);
}

TEST_F(SourceBench, VoltageVariationsSendsItsLinesWithTheirWaits)
{
    ACSRC driver;
    Open(driver);
    driver.VoltageVariations("230", "92", "230", "0.005", "0.005", "0.02", "1", "0.05", "10", "2", "50");
    EXPECT_EQ(Traffic(),
              (QStringList{"*CLS", "VOLT:MODE LIST", kErr, "FREQ:MODE LIST", "~500", kErr, "VOLT:SLEW:MODE LIST",
                           "~500", kErr, "LIST:VOLT 230,230,92,92,230,230", kErr, "LIST:FREQ 50", "~500", kErr,
                           "LIST:DWELL 0.005,0.005,0.02,1,0.05,10", "~500", kErr, "LIST:DWELL?", kErr,
                           "LIST:VOLT:SLEW MAX,MAX,6900,MAX,2760,MAX", "~500", kErr, "LIST:VOLT:SLEW?", kErr,
                           "LIST:COUNT 2", "~2000", kErr, "LIST:COUNT?", kErr, "INIT:IMM", kErr, "TRIG:STAT?"}));
    EXPECT_EQ(source.ListStarts(), 1);
    EXPECT_EQ(source.ErrorCount(), 0);
}

TEST_F(SourceBench, SlewRatesOfVariations)
{
    struct Case {
        const char *v1, *v2, *v3, *t3, *t5;
        const char* line;
    };
    const QList<Case> cases = {
        {"230", "92", "230", "0.02", "0.05", "LIST:VOLT:SLEW MAX,MAX,6900,MAX,2760,MAX"},
        {"92", "230", "92", "0.02", "0.02", "LIST:VOLT:SLEW MAX,MAX,6900,MAX,6900,MAX"},
        {"230", "230", "230", "1", "1", "LIST:VOLT:SLEW MAX,MAX,0,MAX,0,MAX"},
        {"200", "100", "200", "0.03", "0.5", "LIST:VOLT:SLEW MAX,MAX,3333.33333333333,MAX,200,MAX"},
    };
    ACSRC driver;
    Open(driver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Mark();
        driver.VoltageVariations(c.v1, c.v2, c.v3, "0.005", "0.005", c.t3, "1", c.t5, "1", "1", "50");
        EXPECT_TRUE(Traffic().contains(QString::fromLatin1(c.line))) << Traffic().join(" | ").toStdString();
    }
}

TEST_F(SourceBench, AVariationWhoseSlewCannotBeComputedSendsNothing)
{
    ACSRC driver;
    Open(driver);
    const QList<std::pair<const char*, const char*>> ramps = {{"0", "0.05"}, {"0.02", "0"}, {"0.0", "0"}};
    for (const auto& [t3, t5] : ramps) {
        SCOPED_TRACE(std::string(t3) + " " + t5);
        Mark();
        EXPECT_THROW(driver.VoltageVariations("230", "92", "230", "0.005", "0.005", t3, "1", t5, "10", "1", "50"),
                     VbError);
        EXPECT_TRUE(Traffic().isEmpty());
    }
    EXPECT_EQ(source.ListStarts(), 0);
}

TEST_F(SourceBench, RefusedTextsSendNothingAndFailTheCall)
{
    struct Case {
        const char* what;
        std::function<void(ACSRC&)> call;
        int error;
    };
    const QList<Case> cases = {
        {"dips: ; in the nominal voltage", [](ACSRC& d) { d.VoltageDips("230;*RST", "92", "10", "0.02", "3", "50", " 90"); }, 5},
        {"dips: LF in the angle", [](ACSRC& d) { d.VoltageDips("230", "92", "10", "0.02", "3", "50", " 90\nOUTP 1"); }, 5},
        {"dips: CR in the count", [](ACSRC& d) { d.VoltageDips("230", "92", "10", "0.02", "3\r", "50", " 90"); }, 5},
        {"dips: NUL in the event", [](ACSRC& d) { d.VoltageDips("230", "92", "10", QString("0.02") + QChar(0), "3", "50", " 90"); }, 5},
        {"dips: word for a number", [](ACSRC& d) { d.VoltageDips("230", "MAX", "10", "0.02", "3", "50", " 90"); }, 13},
        {"dips: empty angle", [](ACSRC& d) { d.VoltageDips("230", "92", "10", "0.02", "3", "50", ""); }, 13},
        {"variations: ; in the count", [](ACSRC& d) { d.VoltageVariations("230", "92", "230", "0.005", "0.005", "0.02", "1", "0.05", "10", "1;INIT:IMM", "50"); }, 5},
        {"variations: two points", [](ACSRC& d) { d.VoltageVariations("230", "92", "230", "0.005", "0.005", "0.02", "1", "0.05", "10", "1", "5.0.0"); }, 13},
        {"Mode with ;", [](ACSRC& d) { d.Mode("AC;*RST"); }, 5},
        {"Mode with LF", [](ACSRC& d) { d.Mode("AC\n"); }, 5},
        {"protection state with ;", [](ACSRC& d) { d.SetCurrentProtectionState("ON;OUTP 1"); }, 5},
        {"range not a number", [](ACSRC& d) { d.SetVRange("high"); }, 13},
        {"range with ;", [](ACSRC& d) { d.SetVRange("150;*RST"); }, 5},
        {"mag range with LF", [](ACSRC& d) { d.SetVRangeDuringMagTest("150\n"); }, 5},
        {"DC mag range not a number", [](ACSRC& d) { d.SetVRangeDuringMagTest_DC("2OO"); }, 13},
        {"frequency not a number", [](ACSRC& d) { d.Frequency(QStringLiteral("50;*RST")); }, 13},
        {"voltage not a number", [](ACSRC& d) { d.Voltage(1, 1, QStringLiteral("230V")); }, 13},
        {"limit not finite", [](ACSRC& d) { d.limit(1, 1, qInf()); }, 5},
        {"current limit not finite", [](ACSRC& d) { d.SetCurrentLimit(qQNaN()); }, 5},
    };
    ACSRC driver;
    Open(driver);
    QSignalSpy output(&driver, &ACSRC::ReflectOutputState);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mark();
        try {
            c.call(driver);
            ADD_FAILURE() << "accepted";
        } catch (const VbError& error) {
            EXPECT_EQ(error.Number(), c.error);
        }
        EXPECT_TRUE(Traffic().isEmpty());
    }
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(source.ListStarts(), 0);
    EXPECT_FALSE(source.OutputOn());
}

// A source that swallows a write while it answers what follows: the list
// counts as started only once the source shows it running when asked right
// after its start (so a list shorter than the start's settling is seen too),
// or idle no sooner than the list's own length after it; a start it did not
// show goes again, once, and is then kept as the command the source did not
// carry out, with no settling waited for a list that does not run.
TEST_F(SourceBench, AListStartCountsOnlyOnceTheSourceShowsIt)
{
    struct Case {
        const char* what;
        const char* count; // of the dips' events: 3 x 10.02 s, or 1 x 0.52 s
        const char* tinterval;
        int lost;          // sends of INIT:IMM the source loses
        QStringList traffic; // from the list's start on
        int starts;
        const char* unseen; // the start of what TakeUnseenCommand says
    };
    const QList<Case> cases = {
        {"running when asked", "3", "10", 0, {"INIT:IMM", kErr, "TRIG:STAT?"}, 1, ""},
        {"shorter than the settling", "1", "0.5", 0, {"INIT:IMM", kErr, "TRIG:STAT?"}, 1, ""},
        {"one start lost", "3", "10", 1, {kErr, "TRIG:STAT?", "INIT:IMM", kErr, "TRIG:STAT?"}, 1, ""},
        {"both starts lost", "3", "10", 2, {kErr, "TRIG:STAT?", kErr, "TRIG:STAT?"}, 0,
         "\"INIT:IMM\" (sent twice; \"TRIG:STAT?\" read \"IDLE\" 0 s after it, before the list's 30.06 s could have "
         "run)"},
        {"a short list's starts lost", "1", "0.5", 2, {kErr, "TRIG:STAT?", kErr, "TRIG:STAT?"}, 0,
         "\"INIT:IMM\" (sent twice; \"TRIG:STAT?\" read \"IDLE\" 0 s after it, before the list's 0.52 s could have "
         "run)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ACSRC driver;
        Open(driver);
        source.SetArmDelay(0);
        const int startsBefore = source.ListStarts();
        source.LoseMessagesStartingWith("INIT:IMM", c.lost);
        Mark();
        driver.VoltageDips("230", "92", c.tinterval, "0.02", c.count, "50", " 90");
        const QStringList traffic = Traffic();
        const qsizetype start = traffic.indexOf(QStringLiteral("LIST:STEP AUTO")) + 2;
        EXPECT_EQ(traffic.mid(start), c.traffic);
        EXPECT_EQ(source.ListStarts() - startsBefore, c.starts);
        EXPECT_EQ(driver.TakeUnseenCommand(), QString::fromLatin1(c.unseen));
        driver.StopTest(1);
    }
}

// A list seen running whose end the source shows later than its own length
// allows (beyond the leeway and the poll's own time) did not run as set, as
// one that ends sooner does not: INIT:IMM is kept as the command the source
// did not carry out. Asked every 200 ms, a list that ends in its time passes.
TEST_F(SourceBench, AListThatEndsLaterThanItsLengthDidNotRunAsSet)
{
    struct Case {
        const char* what;
        int armDelayMs; // the source starts the list so long after INIT:IMM
        const char* unseen;
    };
    const Case cases[] = {
        {"in its time", 20, ""},
        {"within the leeway", 300, ""},
        {"past its length", 1000, "\"INIT:IMM\" (the list still ran 11.4 s after it, past its 10.52 s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ACSRC driver;
        Open(driver);
        source.SetArmDelay(c.armDelayMs);
        driver.VoltageDips("230", "92", "10", "0.52", "1", "50", " 90");
        ASSERT_TRUE(driver.TakeUnseenCommand().isEmpty());
        QString state = QStringLiteral("BUSY");
        for (int polls = 0; !state.contains(QStringLiteral("IDLE")) && polls < 200; ++polls) {
            clock.clock().Advance(200);
            state = driver.TransientProgress();
        }
        EXPECT_TRUE(state.contains(QStringLiteral("IDLE")));
        EXPECT_EQ(driver.TakeUnseenCommand(), QString::fromLatin1(c.unseen));
    }
}

// The slew list is read back after it is set: a value read other than the
// one set sends it again; read otherwise again, the list is not started and
// the setting is kept as the command the source did not carry out.
TEST_F(SourceBench, TheSlewListCountsOnlyOnceItReadsBackAsSet)
{
    const QString slew = QStringLiteral("LIST:VOLT:SLEW MAX,MAX,6900,MAX,2760,MAX");
    const QStringList upToTheSlew{"*CLS", "VOLT:MODE LIST", kErr, "FREQ:MODE LIST", "~500", kErr,
                                  "VOLT:SLEW:MODE LIST", "~500", kErr, "LIST:VOLT 230,230,92,92,230,230", kErr,
                                  "LIST:FREQ 50", "~500", kErr, "LIST:DWELL 0.005,0.005,0.02,1,0.05,10", "~500", kErr,
                                  "LIST:DWELL?", kErr};
    const QStringList start{"LIST:COUNT 2", "~2000", kErr, "LIST:COUNT?", kErr, "INIT:IMM", kErr, "TRIG:STAT?"};
    // The empty line the source reads back is no answer to the transport,
    // which asks twice more.
    const QStringList readEmpty{"LIST:VOLT:SLEW?", "LIST:VOLT:SLEW?", "LIST:VOLT:SLEW?", kErr};
    struct Case {
        int lost;
        QStringList fromTheSlew;
        int starts;
        QString unseen;
    };
    const QList<Case> cases = {
        {0, QStringList{slew, "~500", kErr, "LIST:VOLT:SLEW?", kErr} + start, 1, QString()},
        {1, QStringList{"~500", kErr} + readEmpty + QStringList{slew, "~500", kErr, "LIST:VOLT:SLEW?", kErr} + start,
         1, QString()},
        {2, QStringList{"~500", kErr} + readEmpty + QStringList{"~500", kErr} + readEmpty, 0,
         QLatin1Char('"') + slew + QStringLiteral("\" (sent twice; \"LIST:VOLT:SLEW?\" read back \"\" after it)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lost);
        source.SetModel(source.CurrentModel());
        ACSRC driver;
        Open(driver);
        const int startsBefore = source.ListStarts();
        source.LoseMessagesStartingWith("LIST:VOLT:SLEW ", c.lost);
        driver.VoltageVariations("230", "92", "230", "0.005", "0.005", "0.02", "1", "0.05", "10", "2", "50");
        EXPECT_EQ(Traffic(), upToTheSlew + c.fromTheSlew);
        EXPECT_EQ(source.ListStarts() - startsBefore, c.starts);
        EXPECT_EQ(driver.TakeUnseenCommand(), c.unseen);
    }
}
