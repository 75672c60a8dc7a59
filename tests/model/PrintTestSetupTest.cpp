/*
 * Checks the printed set-up of a test in three ways: as a text file, as text from single PrintInfo
 * calls, and as a printer document. The fixture reads an input file into the globals CurrentTest
 * and TestTiming, which the printing code works from, and puts the earlier values back afterwards.
 * So a test loads first, changes the loaded objects if it needs to, and only then prints. Text
 * output is compared with golden files or literal rows, while printer output is caught by a
 * capture printer that keeps each text with its font and position.
 */
#include "PrintTestSupport.h"

#include "common/VbError.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PrintInfo.h"
#include "vantor/model/TestFile.h"
#include "vantor/reports/PrintTestDocument.h"
#include "vantor/base/Globals.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The path ends in a slash because file names are appended to it directly. The macro must be a
// string literal for the two parts to join.
const QString kGolden = QStringLiteral(VANTOR_TEST_FIXTURES "/model/golden/");

// A file that cannot be opened gives an empty string, so callers must check for empty. It is
// opened without the Text flag, which keeps the "\r\n" line ends that the expectations spell out.
QString ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Makes the test of an input file the current test, under a fixed name.
class PrintTestSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Holding the shared pointers keeps the earlier objects alive while a test replaces the
        // globals.
        savedTest_ = CurrentTest;
        savedTiming_ = TestTiming;
    }
    void TearDown() override
    {
        CurrentTest = savedTest_;
        TestTiming = savedTiming_;
    }

    // A failed ASSERT leaves only this function, not the calling test. The globals are set last,
    // so a file that cannot be read leaves them as they were.
    void Load(const QString& input, const QString& testName)
    {
        auto test = std::make_shared<CTestInfo>();
        auto timing = std::make_shared<CTime>();
        QString error;
        ASSERT_TRUE(ReadTestFile(kGolden + input, *test, *timing, &error)) << error.toStdString();
        // The printed title contains this name, so a fixed one keeps the output independent of
        // where the fixtures lie.
        test->SetTestName(testName);
        CurrentTest = test;
        TestTiming = timing;
    }

    // Compares with a golden file; VANTOR_UPDATE_GOLDEN=1 rewrites it.
    void ExpectGolden(const QString& text, const QString& golden)
    {
        // In update mode the text is written and then read back, so the comparison below compares
        // it with itself. The inner scope closes the file, and so flushes it, before ReadFile
        // opens it again.
        if (qEnvironmentVariableIsSet("VANTOR_UPDATE_GOLDEN")) {
            QFile file(kGolden + golden);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        }
        const QString expected = ReadFile(kGolden + golden);
        // Catches a missing golden file as well as an empty one, since ReadFile returns an empty
        // string for both.
        ASSERT_FALSE(expected.isEmpty()) << golden.toStdString();
        EXPECT_EQ(text, expected);
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure
    // the test goes on with whatever ReadFile finds.
    QString SetupText()
    {
        const QString path = QDir(platform::profile::SettingsDirectory()).filePath("setup.txt");
        QString error;
        EXPECT_TRUE(PrintTestSetupToFile(path, &error)) << error.toStdString();
        return ReadFile(path);
    }

private:
    std::shared_ptr<CTestInfo> savedTest_;
    std::shared_ptr<CTime> savedTiming_;
};

TEST_F(PrintTestSetup, DipsTestIntoATextFileMatchesGolden)
{
    Load("dips_input.PLS", "/bench/tests/DIPS.PLS");
    ExpectGolden(SetupText(), "dips_setup.txt");
}

TEST_F(PrintTestSetup, PowerMagneticsTestWithCoilIntoATextFileMatchesGolden)
{
    Load("powermagnetics_input.PLS", "/bench/tests/PM.PLS");
    // Without a special object the golden file would not exercise the part of the print-out this
    // test is meant for.
    ASSERT_TRUE(CurrentTest->SpecialObject);
    ExpectGolden(SetupText(), "powermagnetics_setup.txt");
}

TEST_F(PrintTestSetup, FullFormBlockOfAReportMatchesGolden)
{
    Load("dips_input.PLS", "/bench/tests/DIPS.PLS");
    // A null printer with a file number sends the output to the file. The timing test below does
    // the reverse, with a printer and file 0.
    const QString text = PrintToText([](qint16 file) { PrintInfo(*CurrentTest, nullptr, file, 12, true); });
    ExpectGolden(text, "dips_report_block.txt");
}

} // namespace

namespace {

TEST_F(PrintTestSetup, PrintedOnThePrinterAsOneDocumentInTheChosenFont)
{
    Load("dips_input.PLS", "/bench/tests/DIPS.PLS");
    // PrintTestDocument takes no printer argument, so the capture must be in place before the
    // call.
    ScopedCapturePrinter printer;
    // An arbitrary start value, so that both a reset and an increment would show.
    PrintPageNumber = 7;
    PrintTestDocument(0);
    EXPECT_EQ(printer->DocumentsEnded(), 1);
    EXPECT_FALSE(printer->DocumentOpen());
    EXPECT_EQ(PrintPageNumber, 7); // a report's counter: the set-up has no page footer
    const auto& texts = printer->Texts();
    ASSERT_FALSE(texts.isEmpty());
    const auto& title = texts.front();
    EXPECT_EQ(title.text, QStringLiteral("Vantor Test Setup  /bench/tests/DIPS.PLS"));
    EXPECT_EQ(title.font.name, QStringLiteral("Times New Roman"));
    // The size also gives the width used below: 13 points are 260 twips, and a character counts as
    // half of that, 130. The 40 characters take 5200 twips, so the title starts at (11550 - 5200)
    // / 2 = 3175.
    EXPECT_EQ(title.font.size, 13.0);
    EXPECT_TRUE(title.font.bold);
    EXPECT_TRUE(title.font.underline);
    // Centred on the page: 40 characters of 130 twips.
    EXPECT_DOUBLE_EQ(title.x, (11550 - 40 * 130.0) / 2);
    for (const auto& t : texts)
        EXPECT_EQ(t.font.name, QStringLiteral("Times New Roman"));
    // On paper the fields keep their tab columns: the parameter row reads
    // across one line, and the timing lines close the test's lines.
    const QStringList lines = printer->RenderLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("      TEVENT            Linear           10        50          20           Periods")))
        << lines.join('\n').toStdString();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.back().text, QStringLiteral("Minutes"));
    // No page footer.
    for (const auto& t : texts)
        EXPECT_FALSE(t.text.startsWith(QLatin1String("Page "))) << t.text.toStdString();
}

// The set-up prints the test's description alone (a run's comments belong
// to its report), and every row's operation stands in one column under its
// heading, also after a parameter name longer than the column before it.
TEST_F(PrintTestSetup, TheDescriptionAloneAndTheOperationsInOneColumn)
{
    Load("dips_input.PLS", "/bench/tests/DIPS.PLS");
    CurrentTest->SetDescription(QStringLiteral("What the test is for."));
    CurrentTest->SetCOMMENTS(QStringLiteral("A note of an earlier run."));
    // The name has 21 characters. Starting at 660 twips with 110 per character it ends at 2970,
    // and one blank more makes 3080, the least position the operation may have.
    CurrentTest->Item(QStringLiteral("TEVENT"))->Item(1)->SetName(QStringLiteral("Number of Events long"));
    ScopedCapturePrinter printer;
    PrintTestDocument(0);
    // -1 means not found. The check on heading rejects it, and the equality that follows then
    // rules it out for operation too. With several matches the last position counts.
    double heading = -1;
    double operation = -1;
    bool description = false;
    for (const auto& t : printer->Texts()) {
        EXPECT_FALSE(t.text.contains(QLatin1String("earlier run"))) << t.text.toStdString();
        description = description || t.text.contains(QLatin1String("What the test is for."));
        if (t.text == QLatin1String("OPERATION"))
            heading = t.x;
        if (t.text == QLatin1String("Linear"))
            operation = t.x;
    }
    EXPECT_TRUE(description);
    ASSERT_GE(heading, 0);
    EXPECT_EQ(operation, heading);
    // Right of the name and a blank.
    EXPECT_GE(operation, 660 + 21 * 110 + 110);
}

// The lists show that upper and lower case matter: "times new roman" and "MS SAN SERIF" are passed
// over in the second one, which ends at Arial. The result has its own spelling, as "Ms San Serif"
// is returned in capitals.
TEST(PrintTestDocumentFont, FallsBackFromTimesToSansSerifToArial)
{
    ScopedCapturePrinter printer;
    printer->SetFonts({"Arial", "Ms San Serif"});
    EXPECT_EQ(ChoosePrintoutFont(), QStringLiteral("MS SAN SERIF"));
    printer->SetFonts({"arial", "times new roman", "MS SAN SERIF"});
    EXPECT_EQ(ChoosePrintoutFont(), QStringLiteral("Arial"));
    printer->SetFonts({"Times New Roman"});
    EXPECT_EQ(ChoosePrintoutFont(), QStringLiteral("Times New Roman"));
}

// Kind 0 is the set-up. Other numbers must return without an error and without sending an empty
// job.
TEST_F(PrintTestSetup, OtherKindsPrintNothingAndOpenNoDocument)
{
    Load("dips_input.PLS", "/bench/tests/DIPS.PLS");
    ScopedCapturePrinter printer;
    PrintTestDocument(2);
    PrintTestDocument(-1);
    EXPECT_TRUE(printer->Texts().isEmpty());
    EXPECT_FALSE(printer->DocumentOpen());
    EXPECT_EQ(printer->DocumentsEnded(), 0);
}

TEST_F(PrintTestSetup, AFailureStopsThePrintoutButEndsTheJob)
{
    Load("dips_input.PLS", "/bench/tests/DIPS.PLS");
    // A NUMERIC parameter without its entry fails in its row.
    auto broken = std::make_shared<CMultiVariations>();
    broken->SetVariationID(QStringLiteral("BROKEN"));
    broken->SetVariationType(QStringLiteral("NUMERIC"));
    // Load has built a fresh test object, so the broken entry goes away with it and does not reach
    // other tests.
    CurrentTest->MultiCollection.Add(broken, QStringLiteral("BROKEN"));
    ScopedCapturePrinter printer;
    // The error reaches the caller, yet the document must already be ended by then, or the job
    // would stay open.
    EXPECT_THROW(PrintTestDocument(0), VbError);
    EXPECT_EQ(printer->DocumentsEnded(), 1);
    EXPECT_FALSE(printer->DocumentOpen());
    // Nothing after the failing row was printed.
    for (const auto& t : printer->Texts())
        EXPECT_NE(t.text, QStringLiteral("Comments:"));

    // Into a text file the failure is reported and no file is left.
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath("broken.txt");
    QString error;
    // Unlike PrintTestDocument, the file variant does not throw here: it returns false and puts
    // the message in error.
    EXPECT_FALSE(PrintTestSetupToFile(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PrintTestSetup, ShortAndFullRowsOfParameters)
{
    Load("dips_input.PLS", "/bench/tests/DIPS.PLS");
    const CMultiVariations& phases = *CurrentTest->Item(QStringLiteral("PHASE SELECTION"));
    const CVariation& ramp = *CurrentTest->Item(QStringLiteral("TEVENT"))->Item(1);
    // Two rows in a run show that the second starts at the left edge again. The name has 15
    // characters and does not fit before column 13, so the values go on the next line, while
    // TEVENT below shares its line with them.
    const QString shortRows = PrintToText([&](qint16 file) {
        PrintInfo(phases, nullptr, file, false);
        PrintInfo(phases, nullptr, file, false);
        PrintNewLine(nullptr, file);
    });
    // Short-form state rows end their line: the caller's line end that
    // follows every row leaves an empty line after them, as after a ramp.
    EXPECT_EQ(shortRows, QStringLiteral("PHASE SELECTION\r\n            PHASE A, PHASE B, PHASE C\r\n"
                                        "PHASE SELECTION\r\n            PHASE A, PHASE B, PHASE C\r\n\r\n"));
    // The values line has 12 blanks and 25 characters, so the next column is 38. Reaching column
    // 77 takes 77 - 38 = 39 blanks.
    const QString fullRow = PrintToText([&](qint16 file) { PrintInfo(phases, nullptr, file, true); });
    // An empty fail value of entry 1 only moves to its tab (the literal file
    // column 77), so the line stays open for the caller to end.
    EXPECT_EQ(fullRow, QStringLiteral("PHASE SELECTION\r\n            PHASE A, PHASE B, PHASE C") +
                           QString(77 - 38, QLatin1Char(' ')));

    const QString shortRamp = PrintToText([&](qint16 file) { PrintInfo(ramp, nullptr, file, false); });
    EXPECT_EQ(shortRamp, QStringLiteral("TEVENT      Linear     10     50      20      Periods\r\n"));
}

TEST_F(PrintTestSetup, StaticRampShowsDashesAndGeneralParameterWithoutUnitsEndsItsLine)
{
    Load("powermagnetics_input.PLS", "/bench/tests/PM.PLS");
    const CVariation& field = *CurrentTest->Item(QStringLiteral("FIELD STRENGTH"))->Item(1);
    // The values line is 43 characters long, so 77 - 44 = 33 blanks lead to column 77. The units
    // belong at column 61, which is already passed, so they stand on a new line after 60 blanks.
    const QString row = PrintToText([&](qint16 file) { PrintInfo(field, nullptr, file, true); });
    EXPECT_EQ(row, QStringLiteral("FIELD STRENGTH\r\n            Static     30     - - -   - - -") +
                       QString(77 - 44, ' ') + "\r\n" + QString(60, ' ') + "A/m\r\n");

    CGenParam parameter;
    parameter.SetName(QStringLiteral("LEVEL"));
    parameter.SetValue(QStringLiteral("3"));
    parameter.SetUnits(QStringLiteral("kV"));
    // The last argument decides whether units are printed, even when they are set. "LEVEL:" takes
    // 6 characters, so the value stands at column 22 here and at column 17 in the call with 25.
    const QString noUnits = PrintToText([&](qint16 file) { PrintInfo(parameter, nullptr, file, 32, false); });
    EXPECT_EQ(noUnits, QStringLiteral("LEVEL:") + QString(15, ' ') + "3\r\n");
    const QString withUnits = PrintToText([&](qint16 file) { PrintInfo(parameter, nullptr, file, 25, true); });
    EXPECT_EQ(withUnits, QStringLiteral("LEVEL:") + QString(10, ' ') + "3 kV\r\n");
}

TEST_F(PrintTestSetup, TimingLinesWithAnUnknownModePrintNoModeName)
{
    CTime timing;
    timing.SetStepDelay(-4);
    // Mode 7 has no name, so the line ends in the two blanks that would stand before it, whereas
    // mode 2 prints Hours. The negative delay keeps its sign.
    timing.SetStepDelayMode(7);
    timing.SetInitialWarmup(3);
    timing.SetInitialWarmupMode(2);
    ScopedCapturePrinter printer;
    PrintInfo(timing, printer.get(), 0);
    printer->EndDoc();
    EXPECT_EQ(printer->RenderLines(),
              (QStringList{"      Delay Between Steps :    -4  ", "", "      Initial Warmup :         3  Hours"}));
}

// A description is printed whole: each of its 60 lines on a line of its
// own, in order, before the timing lines.
TEST_F(PrintTestSetup, DescriptionPrintsEveryLine)
{
    Load("dips_input.PLS", "/bench/tests/DIPS.PLS");
    QString description;
    for (int i = 1; i <= 60; ++i)
        description += QStringLiteral("row%1\r\n").arg(i);
    CurrentTest->SetDescription(description);
    const QString text = SetupText();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    qsizetype at = lines.indexOf(QStringLiteral("Comments:"));
    ASSERT_GE(at, 0) << text.toStdString();
    for (int i = 1; i <= 60; ++i) {
        const QString row = QStringLiteral("row%1").arg(i);
        // The body is empty because the condition does the work. Advancing before comparing starts
        // each search after the previous match, which enforces the order, and comparing whole
        // trimmed lines keeps row1 from matching row10.
        while (++at < lines.size() && lines.at(at).trimmed() != row) {
        }
        ASSERT_LT(at, lines.size()) << row.toStdString() << " is missing or out of order:\n" << text.toStdString();
    }
    // After the loop the index stands on row60, so the line end closing the description must not
    // add an empty line. value() gives an empty string past the end instead of failing an
    // assertion.
    EXPECT_TRUE(lines.value(at + 1).startsWith(QStringLiteral("Delay Between Steps"))) << text.toStdString();

    // With no description the heading is still followed by one line, made of six blanks, before
    // the timing lines.
    CurrentTest->SetDescription(QString());
    CurrentTest->SetCOMMENTS(QString());
    const QString empty = SetupText();
    EXPECT_TRUE(empty.contains(QStringLiteral("Comments:\r\n      \r\nDelay Between Steps : ")))
        << empty.toStdString();
}

} // namespace
