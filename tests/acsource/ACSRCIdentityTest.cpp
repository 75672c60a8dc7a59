/*
 * Checks how the driver learns which source it is talking to and what current that source can
 * give. NAME splits the identity reply into maker, model, serial number and firmware, then looks
 * the model up in SOURCES.INI for its rating and type. The rating feeds GetMaxCurrentLimit, which
 * also asks the source for its present voltage range. The cases write the settings and the
 * simulated identity first, then open a driver and compare its properties, the boxes shown and the
 * lines sent.
 */
#include "ACSRCTest.h"

#include "common/VbError.h"

namespace {

// One identity reply with its expected outcome. A sourcesEntry reads "rating,type", so
// "4.5,SINGLE" gives maxCurrent "4.5" and sourceType "SINGLE". At most one of the two box flags is
// set in a case, since the checks below take them as alternatives.
struct IdentityCase {
    const char* what;
    QByteArray identity;
    const char* sourcesEntry; // nullptr: no entry for the model
    QString manufacturer, model, serial, firmware;
    QString maxCurrent, sourceType;
    bool found;
    bool wrongInstrumentBox;
    bool sourcesBox; // a box naming the model and SOURCES.INI
};

} // namespace

TEST_F(SourceBench, NameSendsTheIdentificationSequence)
{
    ACSRC driver;
    Open(driver, false);
    const QVariant reply = driver.NAME(1);
    EXPECT_EQ(reply.toString().trimmed(), QStringLiteral("Harlund,AC SOURCE 3000,SN2001,FW2.10"));
    EXPECT_EQ(Traffic(), (QStringList{"*IDN?", ":SYST:REM", "*IDN?", "VOLT:RANG?", kErr}));
    EXPECT_TRUE(source.Remote());
    EXPECT_FLOAT_EQ(driver.MaxVoltage(), 300.0f);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(SourceBench, NameTakesTheIdentityAndTheSourcesEntry)
{
    // Blanks are trimmed from the firmware but kept in the serial number, and fields missing from
    // the reply come out empty. A listed model counts as found even when its rating is unusable:
    // "lots,THREE" leaves the rating at 0, still sets THREE and shows a box. "6.5" without a comma
    // is a valid rating with an empty type and no box.
    const QList<IdentityCase> cases = {
        {"listed single-phase", "Kyv,KYVULVI-45,123,1.20", "4.5,SINGLE", "Kyv", "KYVULVI-45", "123", "1.20",
         "4.5", "SINGLE", true, false, false},
        {"listed three-phase, firmware blanks", "Kyv,KYVULVI-135, 77 ,  3.1  ", "13.5,THREE", "Kyv",
         "KYVULVI-135", " 77 ", "3.1", "13.5", "THREE", true, false, false},
        // A model with no entry is not used: its rating and phases are not known.
        {"two fields", "Maker,California 1251", nullptr, "Maker", "California 1251", "", "", "0", "", false,
         false, true},
        {"not listed", "Maker,Big Source 9,1,2", nullptr, "Maker", "Big Source 9", "1", "2", "0", "", false,
         false, true},
        {"entry without comma", "Maker,Test SOURCE A,1,2", "6.5", "Maker", "Test SOURCE A", "1", "2", "6.5", "",
         true, false, false},
        {"rating not a number (kept, type still set)", "Maker,Test SOURCE B,1,2", "lots,THREE", "Maker",
         "Test SOURCE B", "1", "2", "0", "THREE", true, false, true},
        {"empty rating", "Maker,Test SOURCE C,1,2", ",SINGLE", "Maker", "Test SOURCE C", "1", "2", "0",
         "SINGLE", true, false, true},
        {"a switch", "Harlund,AC Switch 3,1,2", nullptr, "Harlund", "AC Switch 3", "1", "2", "0", "", false, true,
         false},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.what);
        ui::TestResponder::Instance().Clear();
        const QString model = QString::fromLatin1(c.identity.split(',').value(1));
        // Entries stay in SOURCES.INI from case to case, so each case has a model name of its own;
        // a repeated name could find an entry where none is expected.
        if (c.sourcesEntry)
            WriteSources(model, QString::fromLatin1(c.sourcesEntry));
        source.SetIdentity(c.identity);
        // A new driver starts with a rating of 0, which is what the cases without a usable rating
        // expect to read.
        ACSRC driver;
        Open(driver, false);
        if (c.wrongInstrumentBox || c.sourcesBox)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        driver.NAME(1);
        EXPECT_EQ(driver.Manufacturer(), c.manufacturer);
        EXPECT_EQ(driver.Instrumentname(), c.model);
        EXPECT_EQ(driver.InstrumentSerialNumber(), c.serial);
        EXPECT_EQ(driver.FirmwareVersion(), c.firmware);
        EXPECT_EQ(driver.MaxCurrent(), c.maxCurrent);
        EXPECT_EQ(driver.SourceType(), c.sourceType);
        EXPECT_EQ(driver.InstrumentFound(), c.found);
        // The range query and the checks run in every case.
        EXPECT_EQ(Traffic(), (QStringList{"*IDN?", ":SYST:REM", "*IDN?", "VOLT:RANG?", kErr}));
        // The switch has no entry in SOURCES.INI either, but only the wrong-instrument box appears
        // for it, not a second one about the missing entry.
        if (c.wrongInstrumentBox) {
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_EQ(Shown().at(0).title, QStringLiteral("Communications Error"));
            EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("Incorrect Instrument")));
            EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("AC Switch 3")));
        } else if (c.sourcesBox) {
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_TRUE(Shown().at(0).prompt.contains(model));
            EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("SOURCES.INI")));
        } else {
            EXPECT_TRUE(Shown().isEmpty());
        }
    }
}

// The whole text before the comma must be a number: "4.5x" is refused, not read as 4.5. The second
// NAME meets the same bad entry but shows no further box, so one queued result is enough.
TEST_F(SourceBench, ABadRatingKeepsThePreviousRatingAndIsReportedOnce)
{
    WriteSources("Test SOURCE D", "4.5x,SINGLE");
    source.SetIdentity("Maker,Test SOURCE D,1,2");
    ACSRC driver;
    Open(driver, false);
    // A value other than the initial 0 shows that the rating is kept and not reset; the box has to
    // name it too.
    driver.setMaxCurrent(QStringLiteral("2.5"));
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    driver.NAME(1);
    driver.NAME(1);
    EXPECT_EQ(driver.MaxCurrent(), QStringLiteral("2.5"));
    EXPECT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("2.5")));
}

// An empty reply must not be split into fields, as that would blank the model and lose its rating.
// Only the found flag falls.
TEST_F(SourceBench, ANameWithoutReplyKeepsTheIdentity)
{
    ACSRC driver;
    Open(driver);
    ASSERT_EQ(driver.Instrumentname(), QStringLiteral("AC SOURCE 3000"));
    source.SetSilent(true);
    // The link check runs without echo here: the loss is reported by the
    // event only.
    EXPECT_TRUE(driver.NAME(1).toString().isEmpty());
    EXPECT_EQ(driver.Instrumentname(), QStringLiteral("AC SOURCE 3000"));
    EXPECT_EQ(driver.MaxCurrent(), QStringLiteral("3"));
    EXPECT_FALSE(driver.InstrumentFound());
}

// The name is matched in any letter case and anywhere in the text, as "My SoUrCe" shows, and some
// models pass without the word "source". An empty name fails without a box. No link is opened, so
// the check works from the stored name alone.
TEST_F(SourceBench, CheckForTheCorrectInstrumentTable)
{
    const QList<std::tuple<QString, bool, bool>> cases = {
        {"ac source 1", true, false}, {"My SoUrCe", true, false}, {"KYVULVI-90", true, false},
        {"CALIFORNIA 3000", true, false}, {"Scope 54", false, true}, {"", false, false},
    };
    for (const auto& [model, ok, box] : cases) {
        SCOPED_TRACE(model.toStdString());
        ui::TestResponder::Instance().Clear();
        ACSRC driver;
        // Set to true beforehand, so that a false afterwards proves the check itself cleared it.
        driver.setInstrumentFound(true);
        driver.setInstrumentname(model);
        if (box)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_EQ(driver.CheckForTheCorrectInstrument(), ok);
        EXPECT_EQ(driver.InstrumentFound(), ok);
        EXPECT_EQ(Shown().size(), box ? 1 : 0);
        if (box) {
            EXPECT_TRUE(Shown().at(0).prompt.contains(QStringLiteral("The software expected an AC Source")));
        }
    }
}

TEST_F(SourceBench, GetMaxCurrentLimitFromRatingAndRange)
{
    struct Case {
        const char* rating;
        const char* pair;
        int range;
        double limit;
    };
    // The limit is the rating times 1000 divided by the range: 4.5 * 1000 / 150 = 30, and at range
    // 300 half of that, 15.
    const QList<Case> cases = {
        {"4.5", "150/300", 150, 30.0},
        {"4.5", "150/300", 300, 15.0},
        {"3", "135/270", 135, 3000.0 / 135},
    };
    ACSRC driver;
    Open(driver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        // The pair goes first so that the range chosen next is one of its two values. Both lines
        // go straight to the source, not through the driver.
        source.Feed(QByteArray("VOLT:RANG:PAIR ") + c.pair + "\n");
        source.Feed("VOLT:RANG " + QByteArray::number(c.range) + "\n");
        driver.setMaxCurrent(QString::fromLatin1(c.rating));
        // Placed after the set-up so that the traffic compared below is that of GetMaxCurrentLimit
        // alone.
        Mark();
        EXPECT_DOUBLE_EQ(driver.GetMaxCurrentLimit().toDouble(), c.limit);
        EXPECT_EQ(Traffic(), (QStringList{"VOLT:RANG?", kErr}));
    }
}

// Dividing 4500 by a range of 0 has no finite result, so the call answers 0 instead of infinity or
// an error.
TEST_F(SourceBench, GetMaxCurrentLimitWithARangeOfZeroGivesZero)
{
    ACSRC driver;
    Open(driver);
    driver.setMaxCurrent(QStringLiteral("4.5"));
    source.SetGarbage("0\n"); // every reply, the range too, reads 0
    const QVariant limit = driver.GetMaxCurrentLimit();
    EXPECT_EQ(limit.toDouble(), 0.0);
    EXPECT_EQ(Traffic(), (QStringList{"VOLT:RANG?", kErr}));
}

TEST_F(SourceBench, MaxCurrentPropertyAndTimeouts)
{
    ACSRC driver;
    EXPECT_EQ(driver.MaxCurrent(), QStringLiteral("0"));
    driver.setMaxCurrent(QStringLiteral(" 13.5"));
    EXPECT_EQ(driver.MaxCurrent(), QStringLiteral("13.5"));
    // A refused text throws before the stored rating changes, so 13.5 is still there afterwards.
    EXPECT_THROW(driver.setMaxCurrent(QStringLiteral("many")), VbError);
    EXPECT_EQ(driver.MaxCurrent(), QStringLiteral("13.5"));

    // The first getter returns the setting as written, the second the milliseconds in use: both
    // "0" and a missing key give 1000.
    const QList<std::tuple<const char*, QString, int>> cases = {
        {"2500", "2500", 2500}, {"0", "0", 1000}, {nullptr, "", 1000}};
    for (const auto& [value, text, ms] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The row without a value has to delete the key, because the rows before it left one
        // behind.
        if (value)
            WriteGeneral("MEASURE_CURRENT_TIMEOUT", value);
        else
            ASSERT_TRUE(platform::profile::DeleteKey("GENERAL", "MEASURE_CURRENT_TIMEOUT", "SOURCES.INI"));
        ACSRC opened;
        Open(opened, false);
        EXPECT_EQ(opened.GetMeasureCurrentTimeout().toString(), text);
        EXPECT_EQ(opened.MeasureCurrentTimeout(), ms);
    }
    // This driver was never opened, and the result is invalid although its MaxCurrent property
    // holds 13.5.
    EXPECT_FALSE(driver.GetMaxCurrent().isValid());
}
