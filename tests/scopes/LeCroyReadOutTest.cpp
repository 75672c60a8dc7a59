/*
 * Runs the LeCroy driver's waveform read-out against a simulated scope. Most tests load a waveform
 * into the simulator, call the driver and compare the values, scales, stop text and received
 * commands with what was loaded; others hand reply text straight to the parsing methods. The
 * fixture's members serve as the driver's output arguments and start with marker values, so an
 * output that was not written can be told from one that was. Values come back as texts from index
 * 1, with an empty text at index 0.
 */
#include "ScopeBench.h"

#include "common/NumberText.h"
#include "platform/profile/Profile.h"
#include "tests/support/ErrorOf.h"

#include <QDir>
#include <QFile>

namespace {

using testsupport::ErrorOf;

// Builds a text from character codes, so that results outside ASCII can be stated as numbers.
QString Chars(std::initializer_list<int> codes)
{
    QString text;
    for (int code : codes)
        text.append(QChar(code));
    return text;
}

class LeCroyReadOut : public ScopeBench {
protected:
    void SetUp() override
    {
        ScopeBench::SetUp();
        Open(driver, kLeCroy, lecroy);
    }

    // Nine values with both signs and zeros, since the parser treats positive fields differently.
    // Each further round of nine is raised by 0.0001, so sample 10 is -0.002 + 0.0001 = -0.0019
    // and a shift by a whole round would show.
    static sim::SimScopeWaveform Mixed(int count)
    {
        sim::SimScopeWaveform waveform;
        waveform.scaleText = QStringLiteral("5_MV/div");
        waveform.xIncrement = 1e-8;
        const double pattern[] = {0.003, -0.002, 0, 0.0015, -0.004, 0.001, 0.002, -0.0005, 0};
        for (int i = 0; i < count; ++i)
            waveform.samples.append(pattern[i % 9] + (i / 9) * 0.0001);
        return waveform;
    }

    // Asks for 500 points; the driver writes the count it got from the scope back into `stop`.
    QVariant Capture()
    {
        stop = QStringLiteral("500");
        return driver.QuickGetWaveform(QStringLiteral("CH1"), QStringLiteral("ASCII"), QStringLiteral("1"),
                                       QStringLiteral("1"), stop, values, fX, fY, format, yOffset);
    }

    // Expects one entry more than there are samples, for the empty one at index 0. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    void ExpectSamples(const sim::SimScopeWaveform& waveform)
    {
        ASSERT_EQ(values.size(), waveform.samples.size() + 1);
        EXPECT_EQ(values.at(0), QString());
        for (qsizetype i = 0; i < waveform.samples.size(); ++i)
            ASSERT_NEAR(numtext::Val(values.at(i + 1)), waveform.samples.at(i), 1e-12) << i;
    }

    CLeCroy driver;
    QString stop;
    QStringList values{QStringLiteral("old")};
    double fX = -1;
    double fY = -1;
    QString format = QStringLiteral("kept");
    double yOffset = -1;
};

TEST_F(LeCroyReadOut, ReadsTheStoredTextsOfTheWaveform)
{
    const sim::SimScopeWaveform waveform = Mixed(50);
    lecroy.SetWaveform(waveform);
    const QVariant result = Capture();
    ExpectSamples(waveform);
    // The scope's count of 50 replaces the 500 asked for.
    EXPECT_EQ(stop, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(fY, 0.005);
    EXPECT_DOUBLE_EQ(fX, 1e-8);
    EXPECT_EQ(yOffset, 0);
    EXPECT_EQ(format, QStringLiteral("kept"));
    // All fields were taken, so no rest of the reply is returned.
    EXPECT_EQ(result.toString(), QString());
    // The whole exchange in order, including the gain being asked for twice; an added or dropped
    // query fails here.
    EXPECT_EQ(Received(lecroy),
              (QStringList{"CHDR OFF", "C1:INSPECT? 'WAVE_ARRAY_COUNT'", "C1:INSPECT? 'SIMPLE'",
                           "C1:INSPECT? 'FIXED_VERT_GAIN'", "C1:INSPECT? 'FIXED_VERT_GAIN'",
                           "C1:INSPECT? 'HORIZ_INTERVAL'"}));
    EXPECT_EQ(Gpib(driver.mVisa())->ReadTimeout(), 3000);
    EXPECT_EQ(driver.VisaErrorCode(), 0);
}

TEST_F(LeCroyReadOut, ValuesRepliesTakeTheSlowTimeout)
{
    lecroy.SetWaveform(Mixed(12));
    // A delay of 20000 is far beyond the usual timeout of 3000, so the values arrive only if the
    // driver waits longer for this one query. Afterwards the timeout must be back at 3000.
    lecroy.SetLateReply("C1:INSPECT? 'SIMPLE'", 20000);
    Capture();
    EXPECT_EQ(values.size(), 13);
    EXPECT_EQ(Gpib(driver.mVisa())->ReadTimeout(), 3000);
}

TEST_F(LeCroyReadOut, ExtraFieldsAreDroppedAfterPositiveValuesOnly)
{
    // `n` is the number of values asked for and `left` what must remain of the reply. In the first
    // case the leading quote is skipped, 5 is positive and takes "x" with it, -2 and 0 take
    // nothing, and 3 takes "y". Stopping early leaves the reply from the last field taken on: "x
    // ..." for one value, "-2 ..." for two. A reply that runs out fills up with empty texts, and a
    // count of 0 leaves it untouched.
    struct Case {
        const char* reply;
        qint32 n;
        QStringList values;
        const char* left;
    };
    const Case cases[] = {
        {"\" 5 x -2 0 3 y", 4, {"", "5", "-2", "0", "3"}, ""},
        {"\" 5 x -2 0 3 y", 2, {"", "5", "-2"}, "-2 0 3 y"},
        {"\" 5 x -2 0 3 y", 1, {"", "5"}, "x -2 0 3 y"},
        {"\" 1  2", 5, {"", "1", "2", "", "", ""}, ""},
        {"", 3, {"", "", "", ""}, ""},
        {"\" 7", 0, {""}, "\" 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        QString reply = QString::fromLatin1(c.reply);
        // `values` still holds the previous case's result, so entries that were not cleared would
        // show up in the comparison.
        driver.ProcessTheData(reply, c.n, values, fX, fY, format, yOffset);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(reply, QString::fromLatin1(c.left));
    }
}

TEST_F(LeCroyReadOut, MoreValuesThanTheCountLeaveTheRest)
{
    sim::SimScopeWaveform waveform;
    waveform.samples = {0.5, -1, 0.25, 2, 3, 4};
    // The scope states three points but sends six; the stated count decides how many are stored.
    waveform.statedCount = 3;
    lecroy.SetWaveform(waveform);
    const QVariant result = Capture();
    EXPECT_EQ(values, (QStringList{"", "0.5", "-1", "0.25"}));
    EXPECT_EQ(stop, QStringLiteral("3"));
    // From the last field taken on: the empty one dropped after 0.25.
    EXPECT_TRUE(result.toString().startsWith(QLatin1String(" 2  3  4"))) << result.toString().toStdString();
}

TEST_F(LeCroyReadOut, FileWaveformStoresNothingButReadsTheScales)
{
    // One line of values: a read up to the first line end takes it whole.
    lecroy.SetWaveform(Mixed(5));
    stop = QStringLiteral("500");
    // No count is queried on this path: `stop` comes back as "0" and none of the five values is
    // stored, yet both scales are still read.
    driver.GetFileWaveform(QStringLiteral("wave.txt"), QStringLiteral("1"), stop, values, fX, fY, format, yOffset);
    EXPECT_EQ(values, QStringList{QString()});
    EXPECT_EQ(stop, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(fY, 0.005);
    EXPECT_DOUBLE_EQ(fX, 1e-8);
    EXPECT_EQ(yOffset, 0);
    EXPECT_EQ(Received(lecroy),
              (QStringList{"C1:INSPECT? 'SIMPLE'", "C1:INSPECT? 'FIXED_VERT_GAIN'", "C1:INSPECT? 'FIXED_VERT_GAIN'",
                           "C1:INSPECT? 'HORIZ_INTERVAL'"}));
    EXPECT_EQ(Gpib(driver.mVisa())->ReadTimeout(), 3000);
}

TEST_F(LeCroyReadOut, FileDataSplitsTheReplyNotTheFile)
{
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("LECROY.TXT"));
    {
        // The block ends the QFile, which writes out and closes the file before the driver is
        // given its path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\"Header\",2\r\n11,12,13\r\n");
    }
    lecroy.SetTimebaseText("10_US/DIV");
    // Differs from the numbers in the file on purpose: 4, -3 and 2 can only come from the reply,
    // with "x" and "y" dropped after the positive values.
    QString reply = QStringLiteral("\" 4 x -3 2 y");
    driver.ProcessFileData(path, reply, 3, values, fX, fY, format);
    EXPECT_EQ(values, (QStringList{"", "4", "-3", "2"}));
    EXPECT_DOUBLE_EQ(fY, 0.005);
    EXPECT_DOUBLE_EQ(fX, 10e-6);
    EXPECT_EQ(format, QStringLiteral("kept"));
    // The time scale comes from the timebase text here, 10_US/DIV giving 10e-6, and not from
    // HORIZ_INTERVAL as in the other read-outs.
    EXPECT_EQ(Received(lecroy), (QStringList{"C1:INSPECT? 'FIXED_VERT_GAIN'", "C1:INSPECT? 'FIXED_VERT_GAIN'",
                                             "C1:INSP? 'TIMEBASE'"}));

    lecroy.ClearReceived();
    values = QStringList{QStringLiteral("kept")};
    // A missing file raises error 53 before any query is sent and before `values` is touched.
    EXPECT_EQ(ErrorOf([&] {
                  driver.ProcessFileData(path + QStringLiteral(".missing"), reply, 3, values, fX, fY, format);
              }),
              53);
    EXPECT_TRUE(Received(lecroy).isEmpty());
    EXPECT_EQ(values, QStringList{QStringLiteral("kept")});
    QFile::remove(path);
}

TEST_F(LeCroyReadOut, TranslateThroughATable)
{
    EXPECT_EQ(driver.Translate(QString(), QStringLiteral("abc")), QString());
    QString full;
    // The table holds 255 - code at each code, so 'A' (65) must become 190.
    for (int code = 0; code < 256; ++code)
        full.append(QChar(255 - code));
    const QString text = QStringLiteral("Az\u00E9\u20AC");
    const QString mapped = driver.Translate(text, full);
    // The euro sign is looked up by its Windows-1252 code 0x80, not by its Unicode value 0x20AC,
    // which lies beyond the table.
    EXPECT_EQ(mapped, Chars({255 - 'A', 255 - 'z', 255 - 0xE9, 255 - 0x80}));
    // A table of 100 characters maps codes 0 to 99 only.
    const QString shortTable = full.left(100);
    // 'z' is code 122, past the end of the short table, and becomes a space; 'A' (65) and '!' (33)
    // are still mapped.
    EXPECT_EQ(driver.Translate(QStringLiteral("Az!"), shortTable),
              Chars({255 - 'A', ' ', 255 - '!'}));
}

TEST_F(LeCroyReadOut, OlderLayoutWithLeCroyScale)
{
    sim::SimPhilipsScope older;
    sim::SimScopeWaveform waveform;
    waveform.samples = {1, 2};
    waveform.scaleText = QStringLiteral("2_mV/div");
    older.SetWaveform(waveform);
    QString reply = QString::fromLatin1(older.WaveformReply());
    // The older scope is not connected to the driver, which gets only its reply text; the 0.002
    // has to come from the scale 2_mV/div inside that text.
    driver.OLDProcessTheData(reply, values, fX, fY);
    EXPECT_EQ(values, (QStringList{"", "1", "2"}));
    EXPECT_DOUBLE_EQ(fY, 0.002);
}

TEST_F(LeCroyReadOut, FortyThousandPoints)
{
    // More points than a signed 16-bit index or count can hold (32767).
    const sim::SimScopeWaveform waveform = Mixed(40000);
    lecroy.SetWaveform(waveform);
    Capture();
    ExpectSamples(waveform);
    EXPECT_EQ(stop, QStringLiteral("40000"));
}

TEST_F(LeCroyReadOut, SerialLinkFailsTheCall)
{
    // Left as constructed, without the Open that SetUp does for `driver`. Only the fact that an
    // error is raised is checked, not its number.
    CLeCroy serial;
    EXPECT_NE(ErrorOf([&] {
                  QString s;
                  serial.QuickGetWaveform("CH1", "ASCII", "1", "1", s, values, fX, fY, format, yOffset);
              }),
              0);
}

TEST_F(LeCroyReadOut, UnsafeArgumentsAreRefused)
{
    // A semicolon separates commands on the bus, so this text would carry a reset along with the
    // stop value; the line end in the channel name below would likewise break up a command.
    QString badStop = QStringLiteral("5;*RST");
    EXPECT_EQ(ErrorOf([&] {
                  driver.QuickGetWaveform("CH1", "ASCII", "1", "1", badStop, values, fX, fY, format, yOffset);
              }),
              5);
    EXPECT_EQ(ErrorOf([&] {
                  QString s;
                  driver.QuickGetWaveform("CH1\r\n", "ASCII", "1", "1", s, values, fX, fY, format, yOffset);
              }),
              5);
    // Both calls must fail before the first command, "CHDR OFF", goes out.
    EXPECT_TRUE(Received(lecroy).isEmpty());
}

} // namespace
