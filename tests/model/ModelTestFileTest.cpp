/*
 * Exercises reading, writing and upgrading of test files, using fixture files and changed copies
 * in a temporary folder. ReadTestFile fills a given test and its timing and reports through an
 * error text, while LoadTestFile works on the globals CurrentTest and TestTiming and tells the
 * user in a message box. Bad input is made by replacing bytes in a good file, and a refused load
 * must leave the current test as it was. MainsFrequency and the dialog responder are shared state,
 * so the fixture resets both before a test runs.
 */
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/FileBytes.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/model/TestFile.h"
#include "vantor/model/UpgradePowerMagneticsTestFile.h"
#include "vantor/base/Globals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// VANTOR_TEST_FIXTURES has to be a string literal, because it is joined to the rest of the path at
// compile time. Tests read these files and put changed copies under Path.
QString Fixture(const QString& name) { return QStringLiteral(VANTOR_TEST_FIXTURES "/model/fixtures/") + name; }

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Upgrades the file as a load does: from the document it read.
bool Upgrade(const QString& path)
{
    // The document is read anew on each call, so a second upgrade judges the file as the first one
    // left it.
    platform::profile::ProfileDocument document;
    document.Load(path);
    return UpgradePowerMagneticsTestFile(path, document);
}

class TestFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Zero stands for no measured frequency; a value left over from another test would replace
        // the FREQUENCY parameter at the next load.
        MainsFrequency = 0;
        ui::TestResponder::Instance().Clear();
    }
    void TearDown() override
    {
        CurrentTest.reset();
        TestTiming.reset();
        MainsFrequency = 0;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A test in memory and its timing, as loaded from the dips fixture.
    void ReadFixture(const QString& name, CTestInfo& test, CTime& timing)
    {
        QString error;
        ASSERT_TRUE(ReadTestFile(Fixture(name), test, timing, &error)) << error.toStdString();
    }
    // Installs the test as the current one, with a marker to see it kept.
    void InstallCurrent()
    {
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->Flush();
        CurrentTest->SetTestName("kept.PLS");
        CurrentTest->AddGenParam("MARK", "");
        TestTiming = std::make_shared<CTime>();
        TestTiming->Flush();
    }
    // Expects the refusal message and the current test unchanged.
    void ExpectRefused(const QString& path, const char* why)
    {
        InstallCurrent();
        const auto before = CurrentTest;
        // The answer is queued before the load, since the message box is shown from within it.
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_FALSE(LoadTestFile(path)) << why;
        // last() needs a list that is not empty, so this check has to end the helper if no message
        // was shown.
        ASSERT_FALSE(ui::TestResponder::Instance().Shown().isEmpty()) << why;
        EXPECT_TRUE(ui::TestResponder::Instance().Shown().last().prompt.contains("not a valid test file")) << why;
        // The pointer shows that no new test was installed; the name and MARK show that the old
        // one was not partly overwritten.
        EXPECT_EQ(CurrentTest, before) << why;
        EXPECT_EQ(CurrentTest->TestName(), "kept.PLS") << why;
        EXPECT_TRUE(CurrentTest->IsGenParam("MARK")) << why;
        // Callers run this in a loop; a message left here would be taken for the next case's.
        ui::TestResponder::Instance().Clear();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(TestFileTest, DipsFixtureReadsEveryField)
{
    CTestInfo test;
    CTime timing;
    ReadFixture("dips.PLS", test, timing);
    EXPECT_EQ(test.TestName(), "Untitled");
    EXPECT_EQ(test.PulseType(), "AC VOLTAGE DIPS");
    EXPECT_EQ(test.Description(), "Dips on the three phases\r\nsecond line of the description\r\n");
    EXPECT_EQ(test.COMMENTS(), "Bench 2\r\n");
    ASSERT_EQ(test.Count(), 2);
    auto tevent = test.Item("TEVENT")->Item(1);
    EXPECT_EQ(tevent->Mode(), 1);
    EXPECT_EQ(tevent->MinValue(), ".5");
    EXPECT_EQ(tevent->RunValue(), "10"); // values are read without outer blanks
    EXPECT_EQ(tevent->Units(), "Periods");
    EXPECT_FALSE(tevent->Float());
    auto phase = test.Item("PHASE SELECTION");
    EXPECT_EQ(phase->VariationType(), "STATE");
    // State indexes count from 1, so this is the second of the three states.
    EXPECT_EQ(phase->CurrentStateIndex(), 2);
    EXPECT_EQ(phase->Count(), 3);
    EXPECT_EQ(phase->Item(3)->MinValue(), "-.25");
    EXPECT_EQ(phase->Item(3)->OptionMode(), 2);
    EXPECT_TRUE(phase->Item(3)->Float());
    ASSERT_EQ(test.CountGeneralParameters(), 2);
    EXPECT_EQ(test.GenParamItem(1)->Width(), 12);
    // General parameters are found by position or by name, and the name's case does not matter:
    // the file has FREQUENCY.
    EXPECT_EQ(test.GenParamItem("frequency")->Value(), "50");
    EXPECT_EQ(test.SpecialObject, nullptr);
    EXPECT_EQ(timing.StepDelay(), 5);
    EXPECT_EQ(timing.InitialWarmupMode(), 1);
    EXPECT_EQ(timing.PulseTime(), 1);
}

TEST_F(TestFileTest, GoldenFilesWriteBackByteForByte)
{
    for (const char* name : {"dips.PLS", "powermagnetics.PLS"}) {
        CTestInfo test;
        CTime timing;
        ReadFixture(name, test, timing);
        const QString original = Fixture(name);
        // The comparison covers the Test File Name entry too, so the name recorded in the file is
        // put into the test before writing.
        test.SetTestName(platform::profile::ReadValue(original, "Test1 Test Information", "Test File Name"));
        const QString written = Path(name);
        ASSERT_TRUE(WriteTestFile(written, test, timing));
        EXPECT_EQ(QString::fromUtf8(ReadBytes(written)).toStdString(), QString::fromUtf8(ReadBytes(original)).toStdString()) << name;
    }
}

TEST_F(TestFileTest, CoilIsReadAndAFileWithoutOneKeepsTheOldCoil)
{
    CTestInfo test;
    CTime timing;
    ReadFixture("powermagnetics.PLS", test, timing);
    ASSERT_TRUE(test.SpecialObject);
    EXPECT_EQ(test.SpecialObject->CoilName(), "Loop 1m");
    EXPECT_EQ(test.SpecialObject->CoilFactor(), "0.87");

    // Loading the second file into the same test must leave this very object in place, not an
    // equal copy, hence the pointer comparison.
    auto coil = test.SpecialObject;
    test.LoadIni(Fixture("dips.PLS"), 1);
    EXPECT_EQ(test.SpecialObject, coil);
}

TEST_F(TestFileTest, WrittenTestReadsBackEqual)
{
    CTestInfo test;
    test.Flush();
    test.SetPulseType("AC VOLTAGE SHORT INTERRUPTIONS");
    test.SetDescription(QString(700, QChar('d')) + "\r\nline two\r\n");
    test.SetCOMMENTS("é ü\r\n");
    // The minimum is given as 0.50 to see it turned into .5 on the way to the file. The ramp runs
    // from 0 to 230 by 23, and its step counts are compared after reading.
    test.AddMultiParam("VOLTAGE", "NUMERIC", "VOLTAGE", 1, "0.50", "300", "0", "230", "23", "1", "0", "V", true);
    test.AddMultiParam("PHASE", "STATE", "A", 0, "", "", "", "", "", "", "", "");
    test.Item("PHASE")->Add("B", 0, "", "", "", "", "", "", "", "", false);
    test.Item("PHASE")->SetCurrentStateIndex(2);
    test.AddGenParam("UNOM", "V");
    test.GenParamItem(1)->SetValue("230");
    test.GenParamItem(1)->SetWidth(12);
    CTime timing;
    timing.Flush();
    // This is more than a 16-bit number holds, so the duration must keep 32 bits all the way
    // through the file.
    timing.SetTestDuration(90000);
    timing.SetInitialWarmup(3);
    timing.SetInitialWarmupMode(2);

    const QString path = Path("roundtrip.PLS");
    ASSERT_TRUE(WriteTestFile(path, test, timing));
    EXPECT_TRUE(ReadBytes(path).contains("Min Value=.5\r\n"));
    // The width is written with a blank after the equals sign; reading drops it, as the width 12
    // further down shows.
    EXPECT_TRUE(ReadBytes(path).contains("Width#1= 12\r\n"));
    CTestInfo back;
    CTime backTiming;
    QString error;
    ASSERT_TRUE(ReadTestFile(path, back, backTiming, &error)) << error.toStdString();
    EXPECT_EQ(back.Description(), test.Description()); // not cut at 499 characters
    EXPECT_EQ(back.COMMENTS(), test.COMMENTS());
    EXPECT_EQ(back.PulseType(), test.PulseType());
    ASSERT_EQ(back.Count(), 2);
    auto a = test.Item(1)->Item(1);
    auto b = back.Item(1)->Item(1);
    EXPECT_EQ(b->StepValue(), a->StepValue());
    EXPECT_EQ(b->NumSteps(), a->NumSteps());
    EXPECT_EQ(b->TotalNumSteps(), a->TotalNumSteps());
    EXPECT_EQ(b->Operation(), "Linear");
    EXPECT_EQ(b->MinValue(), ".5");
    EXPECT_TRUE(b->Float());
    EXPECT_EQ(back.Item("PHASE")->RunStateIndex(), 2);
    EXPECT_EQ(back.Item("PHASE")->Item(2)->Name(), "B");
    EXPECT_EQ(back.GenParamItem("UNOM")->Width(), 12);
    EXPECT_EQ(backTiming.TestDuration(), 90000);
    EXPECT_EQ(backTiming.InitialWarmupMode(), 2);
    // Written again, the file is the same.
    ASSERT_TRUE(WriteTestFile(Path("again.PLS"), back, backTiming));
    // Whatever the first write normalizes must be stable: reading and writing again may not change
    // a byte.
    EXPECT_EQ(ReadBytes(Path("again.PLS")).toStdString(), ReadBytes(path).toStdString());
}

TEST_F(TestFileTest, Windows1252CrlfFileWithTrailingBlankKeysReads)
{
    QByteArray bytes = ReadBytes(Fixture("legacy_powermagnetics.PLS"));
    // The byte B5 on its own is not valid UTF-8, so the reader has to take the file as
    // Windows-1252. The key has a blank before the equals sign and is still found as Units.
    bytes.replace("Units =A/m", "Units =\xB5T"); // micro sign in Windows-1252
    // The file stores a line break as the characters \n\r, which are read back as a real carriage
    // return and line feed.
    bytes.replace("Comments=\\n\\r", "Comments=Caf\xE9\\n\\r");
    const QString path = Path("cp1252.PLS");
    WriteBytes(path, bytes);
    CTestInfo test;
    CTime timing;
    QString error;
    ASSERT_TRUE(ReadTestFile(path, test, timing, &error)) << error.toStdString();
    EXPECT_EQ(test.Item("FIELD STRENGTH")->Item(1)->Units(), QString::fromUtf8("µT"));
    EXPECT_EQ(test.COMMENTS(), QString::fromUtf8("Café\r\n"));
    EXPECT_EQ(test.Item(1)->VariationType(), "NUMERIC");
    EXPECT_EQ(timing.TestDuration(), 5);
}

TEST_F(TestFileTest, FrequencyParameterTakesTheMeasuredMainsFrequency)
{
    // This is a single precision value: its text must be 49.98 and not the longer digits the same
    // number shows in double precision.
    MainsFrequency = 49.98f;
    CTestInfo test;
    CTime timing;
    ReadFixture("dips.PLS", test, timing);
    EXPECT_EQ(test.GenParamItem("FREQUENCY")->Value(), "49.98");
    test.LoadIni(Fixture("dips.PLS"), 1, false); // report files keep the recorded value
    EXPECT_EQ(test.GenParamItem("FREQUENCY")->Value(), "50");
}

TEST_F(TestFileTest, StateIndexesOutOfRangeAreClamped)
{
    QByteArray bytes = ReadBytes(Fixture("dips.PLS"));
    // The fixture has three states, so 9 becomes 3 and -4 becomes 1. The file is still accepted,
    // unlike one whose number does not fit its type.
    bytes.replace("STATE_CurrentStateIndex=2", "STATE_CurrentStateIndex=9");
    bytes.replace("STATE_RunStateIndex=2", "STATE_RunStateIndex=-4");
    WriteBytes(Path("clamp.PLS"), bytes);
    CTestInfo test;
    CTime timing;
    ASSERT_TRUE(ReadTestFile(Path("clamp.PLS"), test, timing));
    EXPECT_EQ(test.Item("PHASE SELECTION")->CurrentStateIndex(), 3);
    EXPECT_EQ(test.Item("PHASE SELECTION")->RunStateIndex(), 1);
}

TEST_F(TestFileTest, MalformedFilesAreRefusedAndChangeNothing)
{
    const QByteArray good = ReadBytes(Fixture("dips.PLS"));
    struct Case {
        const char* why;
        QByteArray from, to;
    };
    // The names tevent and phase a differ from the first entry in case, which shows that
    // duplicates are found without regard to it. 40000 is above the 16-bit limit of 32767, and
    // 3000000000 is above the 32-bit limit of 2147483647.
    const Case cases[] = {
        {"duplicate parameter", "Parameter 2=PHASE SELECTION", "Parameter 2=tevent"},
        {"duplicate state", "Name=PHASE B", "Name=phase a"},
        {"duplicate general parameter", "GenName#2=FREQUENCY", "GenName#2=Interruption Type"},
        {"16-bit overflow", "Option Mode=2", "Option Mode=40000"},
        {"32-bit overflow", "StepDelay=5", "StepDelay=3000000000"},
        {"bad IsFloat", "IsFloat=True", "IsFloat=maybe"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        // replace does nothing when the text is not there, and the case would then run on the
        // unchanged good file.
        ASSERT_TRUE(bytes.contains(c.from)) << c.why;
        bytes.replace(c.from, c.to);
        const QString path = Path("bad.PLS");
        WriteBytes(path, bytes);
        ExpectRefused(path, c.why);
    }
    ExpectRefused(Path("missing.PLS"), "missing file");
}

// A count is read as the 16-bit number it is stored in before it is held
// against what the file has: one that does not fit is an overflow (6) at its
// key, one that fits but names more items than the file holds, or fewer
// than none, is out of range (9).
TEST_F(TestFileTest, ACountFailsAtItsKeyByItsRangeFirstThenByTheFile)
{
    const QByteArray good = ReadBytes(Fixture("dips.PLS"));
    struct Case {
        const char* from;
        const char* to;
        int error;
    };
    // The values probe the 16-bit range of -32768 to 32767: 32768 and -32769 lie just outside and
    // give 6, while 32767 still fits and is then too many for a file with three states, giving 9.
    const Case cases[] = {
        {"STATE_Number Of States=3", "STATE_Number Of States=32768", 6},
        {"STATE_Number Of States=3", "STATE_Number Of States=-32769", 6},
        {"STATE_Number Of States=3", "STATE_Number Of States=70000", 6},
        {"STATE_Number Of States=3", "STATE_Number Of States=32767", 9},
        {"STATE_Number Of States=3", "STATE_Number Of States=-1", 9},
        {"Variation Count=2", "Variation Count=32768", 6},
        {"Variation Count=2", "Variation Count=500", 9},
        {"GenParameter Count=2", "GenParameter Count=65536", 6},
        {"GenParameter Count=2", "GenParameter Count=30", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        QByteArray bytes = good;
        ASSERT_TRUE(bytes.contains(c.from));
        bytes.replace(c.from, c.to);
        const QString path = Path("count.PLS");
        WriteBytes(path, bytes);
        platform::profile::ProfileDocument document;
        ASSERT_TRUE(document.Load(path));
        CTestInfo test;
        try {
            test.LoadIni(document, 1);
            ADD_FAILURE() << "the file was read";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), c.error) << e.Description().toStdString();
            // The key is the part before the equals sign, for example Variation Count, and must
            // stand in quotes in the description.
            const QString key = QString::fromLatin1(c.to).section(QLatin1Char('='), 0, 0);
            EXPECT_TRUE(e.Description().contains(QLatin1Char('"') + key + QLatin1Char('"')))
                << e.Description().toStdString();
        }
    }
}

// Every time unit the definitions and the editor use keeps its meaning; a
// unit the program does not convert is refused at the load, naming the
// file, the key and the unit, instead of being read as another unit.
TEST_F(TestFileTest, TimeUnitsKeepTheirMeaningAndOthersAreRefused)
{
    // The fixture's TEVENT, made static at 10.
    QByteArray good = ReadBytes(Fixture("dips.PLS"));
    ASSERT_TRUE(good.contains("Operation Mode=1")) << "TEVENT's mode";
    // Replaces the first match alone, by its position and the 16 characters of the text; a plain
    // replace could change the mode of later parameters as well.
    good.replace(good.indexOf("Operation Mode=1"), 16, "Operation Mode=0");
    struct Kept {
        const char* units;
        double seconds; // of TEVENT 10 at 50 Hz
    };
    // Ten periods at 50 Hz are 10 x 0.02 = 0.2 s, and ten milliseconds are 0.01 s. Case and outer
    // blanks do not change a unit's meaning.
    const Kept kept[] = {
        {"periods", 0.2}, {"Periods", 0.2}, {"cycles", 0.2}, {"s", 10},     {"S", 10},      {"sec", 10},
        {"SEC", 10},      {"secs", 10},     {"ms", 0.01},    {"msec", 0.01}, {" msec ", 0.01}, {"MS", 0.01},
    };
    const QString path = Path("units.PLS");
    for (const Kept& k : kept) {
        QByteArray bytes = good;
        bytes.replace("Units=Periods", QByteArray("Units=") + k.units);
        WriteBytes(path, bytes);
        auto test = std::make_shared<CTestInfo>();
        CTime timing;
        QString error;
        ASSERT_TRUE(ReadTestFile(path, *test, timing, &error)) << k.units << ": " << error.toStdString();
        // VariationTimeSeconds takes no test as an argument; it works on the globals, so the test
        // just read has to be installed first.
        CurrentTest = test;
        TestTiming = std::make_shared<CTime>(timing);
        MainsFrequency = 50;
        EXPECT_NEAR(VariationTimeSeconds("TEVENT"), k.seconds, 1e-9) << k.units;
        EXPECT_TRUE(IsTimeUnit(k.units)) << k.units;
    }
    // A unit is matched whole against the known ones: seconds is refused although s, sec and secs
    // are accepted.
    for (const char* units : {"usec", "USEC", "us", "\xC2\xB5s", "ns", "nsec", "min", "h", "", "seconds", "Vrms"}) {
        QByteArray bytes = good;
        bytes.replace("Units=Periods", QByteArray("Units=") + units);
        WriteBytes(path, bytes);
        EXPECT_FALSE(IsTimeUnit(QString::fromUtf8(units))) << units;
        InstallCurrent();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_FALSE(LoadTestFile(path)) << units;
        ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1) << units;
        const QString shown = ui::TestResponder::Instance().Shown().first().prompt;
        EXPECT_TRUE(shown.contains("units.PLS")) << units << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains("key \"Units\" of section [Test1 TEVENT STATE 1]")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(units)))) << shown.toStdString();
        EXPECT_EQ(CurrentTest->TestName(), "kept.PLS") << units;
        ui::TestResponder::Instance().Clear();
    }
}

TEST_F(TestFileTest, GoodFileReplacesTheCurrentTest)
{
    InstallCurrent();
    ASSERT_TRUE(LoadTestFile(Fixture("dips.PLS")));
    // LoadTestFile names the test after the path it was given, while a plain read of the same file
    // left the name Untitled.
    EXPECT_EQ(CurrentTest->TestName(), Fixture("dips.PLS"));
    EXPECT_EQ(CurrentTest->Count(), 2);
    EXPECT_EQ(TestTiming->StepDelay(), 5);
}

TEST_F(TestFileTest, FailedSaveIsReportedAndKeepsTheOldFile)
{
    InstallCurrent();
    const QString path = Path("old.PLS");
    WriteBytes(path, "[Test1 Test Information]\r\nVersion=old\r\n");
    // A folder that cannot exist: its parent is a regular file.
    const QString blocked = path + "/inside/new.PLS";
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(SaveTestFile(blocked));
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().first().prompt.contains("could not be saved"));
    EXPECT_EQ(ReadBytes(path), QByteArray("[Test1 Test Information]\r\nVersion=old\r\n"));

    // A save that succeeds replaces the old content whole.
    EXPECT_TRUE(SaveTestFile(path));
    EXPECT_FALSE(ReadBytes(path).contains("Version=old"));
    EXPECT_TRUE(ReadBytes(path).contains("Version=Vantor Ver 6.00"));
}

TEST_F(TestFileTest, UpgradeTurnsALegacyFileIntoTheTwoParameterLayout)
{
    // The values expected below come from this list, in field order: minimum 15, maximum 65,
    // initial 50, final 60, step 1, smallest step 0.1, current 50, unit Hz and the float flag 1.
    // The settings must be in place before the upgrade runs.
    WriteBytes(QDir(platform::profile::SettingsDirectory()).filePath("CONFTAVO.INI"),
               "[POWER MAGNETICS CONTINOUS]\r\nFREQUENCY=FREQUENCY,NUMERIC,1,15,65,50,60,1,0.1,50,Hz,1\r\n"
               "[POWER MAGNETICS BURST]\r\nFREQUENCY=FREQUENCY,NUMERIC,1,15,65\r\n");
    const QString path = Path("legacy.PLS");
    QByteArray legacy = ReadBytes(Fixture("legacy_powermagnetics.PLS"));
    // The file claims version 6.00 and is still upgraded, so the version alone does not exempt it.
    legacy.replace("Version=Vantor Ver 5.10", "Version=Vantor Ver 6.00");
    WriteBytes(path, legacy);
    ASSERT_TRUE(Upgrade(path));

    CTestInfo test;
    CTime timing;
    QString error;
    ASSERT_TRUE(ReadTestFile(path, test, timing, &error)) << error.toStdString();
    ASSERT_EQ(test.Count(), 2);
    // The existing parameter stays first; the new one is appended, which makes the count 2.
    EXPECT_EQ(test.Item(1)->VariationID(), "FIELD STRENGTH");
    auto f = test.Item(2)->Item(1);
    EXPECT_EQ(test.Item(2)->VariationID(), "Frequency");
    EXPECT_EQ(f->Name(), "Frequency");
    EXPECT_EQ(f->InitialValueText(), "50");
    EXPECT_EQ(f->CurrValue(), "50");
    EXPECT_EQ(f->RunValue(), "50");
    EXPECT_EQ(f->FinalValue(), "60");
    EXPECT_EQ(f->StepValue(), "1");
    EXPECT_EQ(f->MinValue(), "15");
    EXPECT_EQ(f->MaxValue(), "65");
    EXPECT_EQ(f->MinStepValue(), "0.1");
    EXPECT_EQ(f->Units(), "Hz");
    EXPECT_EQ(f->Operation(), "Static");
    EXPECT_TRUE(f->Float());
    EXPECT_EQ(test.CountGeneralParameters(), 1);

    // Upgraded once, the file is left alone afterwards.
    const QByteArray upgraded = ReadBytes(path);
    // With two parameters the file no longer qualifies, so the second call succeeds and changes
    // nothing.
    ASSERT_TRUE(Upgrade(path));
    EXPECT_EQ(ReadBytes(path), upgraded);

    // A burst file with a short list repeats its last field; "Hz"-less flag.
    QByteArray burst = legacy;
    // The list for this type ends at 65, its fifth field, so the final value and the unit become
    // 65 as well; as a flag, 65 counts as true.
    burst.replace("Pulse Type=Power Magnetics Continuous", "Pulse Type=POWER MAGNETICS BURST");
    WriteBytes(path, burst);
    ASSERT_TRUE(Upgrade(path));
    ASSERT_TRUE(ReadTestFile(path, test, timing));
    f = test.Item(2)->Item(1);
    EXPECT_EQ(f->FinalValue(), "65");
    EXPECT_EQ(f->Units(), "65");
    EXPECT_TRUE(f->Float());
}

TEST_F(TestFileTest, UpgradeLeavesFilesThatDoNotQualify)
{
    const QByteArray legacy = ReadBytes(Fixture("legacy_powermagnetics.PLS"));
    QByteArray current = legacy;
    current.replace("Version=Vantor Ver 5.10", "Version=Vantor Ver 6.00");
    struct Case {
        const char* why;
        QByteArray bytes;
    };
    // Each copy differs from a qualifying file in one point. Count 10 begins with the same digit
    // as 1, so it catches a comparison that looks at the start of the text alone.
    QByteArray ten = current, other = current, foreign = current, two = current;
    ten.replace("Variation Count=1", "Variation Count=10");
    two.replace("Variation Count=1", "Variation Count=2");
    other.replace("Power Magnetics Continuous", "AC VOLTAGE DIPS");
    foreign.replace("Version=Vantor Ver 6.00", "Version=Other Ver 6.00");
    const Case cases[] = {{"count 10", ten}, {"count 2", two}, {"other type", other}, {"foreign", foreign}};
    for (const Case& c : cases) {
        const QString path = Path("keep.PLS");
        WriteBytes(path, c.bytes);
        // Leaving a file alone is a success, not an error, so the result is true.
        EXPECT_TRUE(Upgrade(path)) << c.why;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.why;
    }
}
