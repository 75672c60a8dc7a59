/*
 * Checks that a CCoil keeps its nine text fields through an INI file and through an in-memory
 * profile document, and that its printed summary lands at the expected positions in a text file
 * and on a printer. SampleCoil supplies the filled coil, and ExpectSameCoil judges the round
 * trips. The tests that touch the disk share the settings directory but use different file names
 * there, so none relies on what another left behind.
 */
#include "PrintTestSupport.h"

#include "platform/profile/Profile.h"
#include "vantor/model/CCoil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The nine values are all different and non-empty, so a field saved under the wrong key or left
// out shows up in a comparison. The print tests also spell out some of these texts, so changing
// one here means changing it there.
CCoil SampleCoil()
{
    CCoil coil;
    coil.SetCoilID(QStringLiteral("3"));
    coil.SetCoilName(QStringLiteral("Loop 1m"));
    coil.SetDescription(QStringLiteral("Single turn loop, 1 m x 1 m"));
    coil.SetCoilFactor(QStringLiteral("0.87"));
    coil.SetMinFieldStrength(QStringLiteral("1"));
    coil.SetMaxContinuousFieldStrength(QStringLiteral("100"));
    coil.SetMaxBurstFieldStrength(QStringLiteral("1000"));
    coil.SetSwitchSetting(QStringLiteral("B"));
    coil.SetEstimatedImpedance(QStringLiteral("0.05"));
    return coil;
}

// EXPECT rather than ASSERT lets one run report every field that differs. A field added to CCoil
// goes unchecked in the round trips until it gets a line here.
void ExpectSameCoil(const CCoil& a, const CCoil& b)
{
    EXPECT_EQ(a.CoilID(), b.CoilID());
    EXPECT_EQ(a.CoilName(), b.CoilName());
    EXPECT_EQ(a.Description(), b.Description());
    EXPECT_EQ(a.CoilFactor(), b.CoilFactor());
    EXPECT_EQ(a.MinFieldStrength(), b.MinFieldStrength());
    EXPECT_EQ(a.MaxContinuousFieldStrength(), b.MaxContinuousFieldStrength());
    EXPECT_EQ(a.MaxBurstFieldStrength(), b.MaxBurstFieldStrength());
    EXPECT_EQ(a.SwitchSetting(), b.SwitchSetting());
    EXPECT_EQ(a.EstimatedImpedance(), b.EstimatedImpedance());
}

const QString kSection = QStringLiteral("Test1 Special Parameter Information");

TEST(CCoil, SaveIniWritesTheNineKeysInOrderAndLoadIniReadsThemBack)
{
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath("coiltest.PLS");
    // A leftover from an earlier run could already hold the section and hide a wrong key order.
    QFile::remove(path);
    // WriteString takes the path last while ReadValue below takes it first; with strings
    // throughout, a mix-up still compiles.
    platform::profile::WriteString(QStringLiteral("Test1"), QStringLiteral("Name"), QStringLiteral("keep me"), path);

    const CCoil coil = SampleCoil();
    QString error;
    ASSERT_TRUE(coil.SaveIni(path, kSection, 1, &error)) << error.toStdString();

    EXPECT_EQ(platform::profile::KeyNames(kSection, path),
              (QStringList{"Coil_ID", "CoilName", "Description", "CoilFactor", "MinFieldStrength",
                           "MaxContinuousFieldStrength", "MaxBurstFieldStrength", "SwitchSetting",
                           "EstimatedImpedance"}));
    EXPECT_EQ(platform::profile::ReadValue(path, kSection, QStringLiteral("CoilFactor")), QStringLiteral("0.87"));
    // What the file held before stays.
    EXPECT_EQ(platform::profile::ReadValue(path, QStringLiteral("Test1"), QStringLiteral("Name")),
              QStringLiteral("keep me"));

    CCoil loaded;
    loaded.LoadIni(path, kSection, 1);
    ExpectSameCoil(loaded, coil);
}

TEST(CCoil, RoundTripThroughADocument)
{
    CCoil coil = SampleCoil();
    coil.SetDescription(QString(700, QLatin1Char('d'))); // no cut on test-file values
    // An empty value has to survive as well; the comparison holds for a null or an empty QString,
    // since Qt treats the two as equal.
    coil.SetSwitchSetting(QString());
    platform::profile::ProfileDocument document;
    coil.SaveIni(document, kSection);

    platform::profile::ProfileDocument reread;
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath("coildoc.PLS");
    ASSERT_TRUE(document.Save(path));
    ASSERT_TRUE(reread.Load(path));
    CCoil loaded;
    // Without this old value, a load that skipped empty entries would pass unnoticed.
    loaded.SetSwitchSetting(QStringLiteral("stale"));
    loaded.LoadIni(reread, kSection);
    ExpectSameCoil(loaded, coil);
}

TEST(CCoil, MissingKeysLoadAsEmptyFields)
{
    platform::profile::ProfileDocument document;
    // The lower-case key differs from the CoilName that SaveIni writes, so finding it shows that
    // the lookup ignores case.
    document.SetValue(kSection, QStringLiteral("coilname"), QStringLiteral("Only a name"));
    // Starting from a filled coil proves that loading clears fields whose keys are absent instead
    // of keeping their old values.
    CCoil coil = SampleCoil();
    coil.LoadIni(document, kSection);
    EXPECT_EQ(coil.CoilName(), QStringLiteral("Only a name"));
    EXPECT_TRUE(coil.CoilID().isEmpty());
    EXPECT_TRUE(coil.CoilFactor().isEmpty());
    EXPECT_TRUE(coil.EstimatedImpedance().isEmpty());
}

TEST(CCoil, SaveIntoAPathThatCannotBeWrittenIsReported)
{
    // A regular file standing where a folder should be: even root cannot
    // write below it.
    const QString blocker = QDir(platform::profile::SettingsDirectory()).filePath("notafolder");
    QFile file(blocker);
    // Opening for writing creates the file, and the test stops here if that fails, as the blocked
    // path would then prove nothing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    EXPECT_FALSE(SampleCoil().SaveIni(blocker + "/test.PLS", kSection, 1, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CCoil, PrintInfoPrintsFourLabelledLines)
{
    const QString text = PrintToText([](qint16 file) {
        SampleCoil().PrintInfo(nullptr, file, 25);
        PrintNewLineForTest(file);
    });
    // The values stand at file column 17; a label that reaches past it
    // puts its value on the next line.
    const QString column17 = QString(16, QLatin1Char(' '));
    // "Coil Name : " takes 12 characters, so four more spaces bring the value to column 17.
    // "Switch Setting : " takes 17, which already passes that column, so B moves to a new line
    // behind 16 spaces.
    EXPECT_EQ(text, "Coil Name :     Loop 1m\r\n"
                    "Coil Description : \r\n" +
                        column17 + "Single turn loop, 1 m x 1 m\r\n" + "Coil Factor :   0.87\r\n" +
                        "Switch Setting : \r\n" + column17 + "B\r\n");
}

TEST(CCoil, PrintInfoOfAnEmptyCoilPrintsTheLabelsOnly)
{
    const QString text = PrintToText([](qint16 file) {
        CCoil().PrintInfo(nullptr, file);
        PrintNewLineForTest(file);
    });
    // An empty value only moves to its tab, taken as the file column.
    const QString pad = QString(31 - 12, QLatin1Char(' '));
    // Each label and its padding add up to 31 characters, for example 12 + 19 for the name and 17
    // + 14 for the switch setting.
    EXPECT_EQ(text, "Coil Name : " + pad + "\r\n" + "Coil Description : " + QString(31 - 19, ' ') + "\r\n" +
                        "Coil Factor : " + QString(31 - 14, ' ') + "\r\n" + "Switch Setting : " +
                        QString(31 - 17, ' ') + "\r\n");
}

TEST(CCoil, PrintInfoOnThePrinterUsesElevenPointBoldLabels)
{
    ScopedCapturePrinter printer;
    SampleCoil().PrintInfo(printer.get(), 0);
    printer->EndDoc();
    const auto& texts = printer->Texts();
    // Stops the test on a wrong count, because the loop indexes all eight entries.
    ASSERT_EQ(texts.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(texts[i].font.size, 11.0);
        EXPECT_EQ(texts[i].font.bold, i % 2 == 0);
        EXPECT_FALSE(texts[i].font.underline);
        EXPECT_EQ(texts[i].line, i / 2);
        EXPECT_DOUBLE_EQ(texts[i].x, (i % 2 == 0 ? 6 : 31) * 110.0);
    }
    EXPECT_EQ(texts[7].text, QStringLiteral("B"));
}

} // namespace
