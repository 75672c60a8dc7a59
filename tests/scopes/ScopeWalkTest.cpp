/*
 * Checks the text helpers that take oscilloscope replies apart, without a driver or a link.
 * ScopeFieldWalk hands out the text up to a delimiter and keeps the rest, and it is held against
 * GetParameter on the same reply. The two scale readers, the point count and the character code
 * lookup are checked from tables of literal texts. The preamble test joins the pieces: a simulated
 * reply goes through head, tail and value list on one shared walk, so the calls must follow the
 * order of the text.
 */
#include "platform/profile/IniRoutines.h"
#include "driverlib/scopes/AnsiCodePage.h"
#include "driverlib/scopes/ScopeFieldWalk.h"
#include "driverlib/scopes/ScopeScaleText.h"
#include "driverlib/scopes/ScopeWaveformWalk.h"
#include "sim/SimTektronixScope.h"

#include <gtest/gtest.h>

namespace {

// The walk gives the fields and the text left that GetParameter gives on
// the same text, call for call.
TEST(ScopeFieldWalk, MatchesGetParameterCallForCall)
{
    const QString reply = QStringLiteral(":A 1;ENCDG ASCII;;X,Y, 100.0mV/div,z;XINCR 2E-07;PT YOFF 0.5;:CURVE 1,,3");
    // Single characters are mixed with whole keywords such as YOFF and CURVE, and the reply holds
    // an empty field (";;") and an empty value (",,"), so zero-length results are compared too.
    const QStringList delimiters = {";", ";", ";", ",", ",", ",", ",", ";", " ", ";", "YOFF", " ", ";",
                                    "CURVE", " ", ",", ",", ",", ",", ","};
    // GetParameter shortens the text it is given, so it gets a copy, while the walk starts from
    // the untouched reply.
    QString text = reply;
    qint16 position = 0;
    ScopeFieldWalk walk(reply);
    for (const QString& delimiter : delimiters) {
        const QString expected = GetParameter(text, position, delimiter);
        EXPECT_EQ(walk.Next(delimiter), expected) << delimiter.toStdString();
        // This holds only after both sides have taken the same field; comparing between the two
        // calls would show one of them a field ahead.
        EXPECT_EQ(walk.Rest(), text);
        EXPECT_EQ(walk.IsEmpty(), text.isEmpty());
    }
    EXPECT_TRUE(walk.IsEmpty());
}

TEST(ScopeFieldWalk, EmptyTextGivesEmptyFields)
{
    // The braces matter: with QString() in their place the line would declare a function instead
    // of an object.
    ScopeFieldWalk walk(QString{});
    EXPECT_EQ(walk.Next(QStringLiteral(",")), QString());
    EXPECT_TRUE(walk.IsEmpty());
    EXPECT_EQ(walk.Rest(), QString());
}

// A row serves both scale readers: the text going in, the expected volts per division, and what
// the reader leaves of its argument.
struct ScaleCase {
    const char* text;
    double value;
    const char* left; // the caller's text afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScaleCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class TektronixScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(TektronixScale, ReadsNumberBeforePointAndMultiplierBeforeV)
{
    // The reader cuts the string it is passed, so each row needs a modifiable copy that can be
    // inspected afterwards.
    QString text = QString::fromLatin1(GetParam().text);
    EXPECT_DOUBLE_EQ(TektronixVoltsPerDiv(text), GetParam().value);
    EXPECT_EQ(text, QString::fromLatin1(GetParam().left));
}

// Digits after the point do not count: "2.5mV" gives 2, the m before V makes it 0.002, and "5mV"
// is left. Capitals are no multipliers here, so "1.0MV" is 1. Without a point or a V the text is
// used up, as "5V" and "2.0m" show.
INSTANTIATE_TEST_SUITE_P(Texts, TektronixScale,
                         ::testing::Values(ScaleCase{"100.0mV/div", 0.1, "0mV/div"},
                                           ScaleCase{" 100.0mV/div", 0.1, "0mV/div"},
                                           ScaleCase{"2.5mV", 0.002, "5mV"},
                                           ScaleCase{"20.0uV", 20e-6, "0uV"},
                                           ScaleCase{"5.00V", 5, "00V"},
                                           ScaleCase{"5.0 V", 5, "0 V"},
                                           ScaleCase{"1.0MV", 1, "0MV"},
                                           ScaleCase{"1.0UV", 1, "0UV"},
                                           ScaleCase{"5V", 5, ""},
                                           ScaleCase{"2.0m", 0.002, ""},
                                           ScaleCase{"", 0, ""}));

class LeCroyScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(LeCroyScale, ReadsNumberBeforeUnderscoreAndFirstUnitLetter)
{
    QString text = QString::fromLatin1(GetParam().text);
    EXPECT_DOUBLE_EQ(LeCroyVoltsPerDiv(text), GetParam().value);
    EXPECT_EQ(text, QString::fromLatin1(GetParam().left));
}

// Unlike the Tektronix reader, case makes no difference: "5_MV/div" and "5_mV/div" are both 0.005.
// The letter after the underscore decides, so the V in "7_V/div" scales nothing. Text without an
// underscore is read as a plain number, as "1e-08" shows.
INSTANTIATE_TEST_SUITE_P(Texts, LeCroyScale,
                         ::testing::Values(ScaleCase{"5_MV/div", 0.005, "MV/div"},
                                           ScaleCase{"5_mV/div", 0.005, "mV/div"},
                                           ScaleCase{"2_KV/div", 2000, "KV/div"},
                                           ScaleCase{"2_kV/div", 2000, "kV/div"},
                                           ScaleCase{"3_UV/div", 3e-6, "UV/div"},
                                           ScaleCase{"3_uV/div", 3e-6, "uV/div"},
                                           ScaleCase{"10_NS/DIV", 10e-9, "NS/DIV"},
                                           ScaleCase{"10_ns/div", 10e-9, "ns/div"},
                                           ScaleCase{"4_PS/DIV", 4e-12, "PS/DIV"},
                                           ScaleCase{"4_p", 4e-12, ""},
                                           ScaleCase{"7_V/div", 7, "V/div"},
                                           ScaleCase{"1e-08", 1e-8, ""},
                                           ScaleCase{"7", 7, ""},
                                           ScaleCase{"", 0, ""}));

TEST(TektronixPreambleWalk, ReadsTheNewerLayoutOfTheSimulator)
{
    sim::SimTektronixScope scope;
    sim::SimScopeWaveform waveform;
    waveform.samples = {5, -3, 0.25};
    waveform.xIncrement = 4e-6;
    waveform.yOffset = -1.5;
    waveform.scaleText = QStringLiteral("20.0mV/div");
    scope.SetWaveform(waveform);

    ScopeFieldWalk walk(QString::fromLatin1(scope.WaveformReply()));
    TektronixPreamble preamble;
    QStringList values;
    // The three calls share one walk and each goes on where the one before stopped, so they cannot
    // be reordered. The count must also be in the preamble before the values are taken.
    WalkPreambleHead(walk, &TektronixVoltsPerDiv, preamble, values);
    WalkNewerLayoutTail(walk, preamble);
    QList<qint32> progress;
    TakeCommaValues(walk, values, preamble.count, [&](qint32 next) { progress.append(next); });

    EXPECT_EQ(preamble.format, QStringLiteral("ENCDG ASCII"));
    EXPECT_DOUBLE_EQ(preamble.yScale, 0.02);
    EXPECT_EQ(preamble.count, 3);
    EXPECT_DOUBLE_EQ(preamble.xIncrement, 4e-6);
    EXPECT_DOUBLE_EQ(preamble.yOffset, -1.5);
    // Slot 0 stays empty and the samples start at 1. Progress reports the index after the stored
    // one, so three samples give 2, 3 and 4.
    EXPECT_EQ(values, (QStringList{"", "5", "-3", "0.25"}));
    EXPECT_EQ(progress, (QList<qint32>{2, 3, 4}));
    EXPECT_TRUE(walk.IsEmpty());
}

// A leading blank and trailing words are ignored, and text without a number counts as 0. A half
// goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. The 150000 row would not fit a
// 16-bit count.
TEST(PointCount, RoundsHalvesToEven)
{
    EXPECT_EQ(PointCount(QStringLiteral(" 500 points")), 500);
    EXPECT_EQ(PointCount(QStringLiteral("2.5")), 2);
    EXPECT_EQ(PointCount(QStringLiteral("3.5")), 4);
    EXPECT_EQ(PointCount(QStringLiteral("points")), 0);
    EXPECT_EQ(PointCount(QStringLiteral("150000")), 150000);
}

TEST(AnsiCodePage, MapsWindows1252)
{
    EXPECT_EQ(AnsiCode(QChar('A')), 65);
    EXPECT_EQ(AnsiCode(QChar(0x20AC)), 0x80); // euro sign
    EXPECT_EQ(AnsiCode(QChar(0x2122)), 0x99); // trade mark
    EXPECT_EQ(AnsiCode(QChar(0xE9)), 0xE9);
    // Windows-1252 assigns no character to 0x81, yet the code passes through unchanged instead of
    // becoming a question mark.
    EXPECT_EQ(AnsiCode(QChar(0x0081)), 0x81);
    EXPECT_EQ(AnsiCode(QChar(0x0416)), '?'); // not in the page
}

} // namespace
