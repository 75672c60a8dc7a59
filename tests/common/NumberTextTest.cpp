/*
 * Checks the conversions between numbers and text: lenient reading with Val, strict reading with
 * IsNumeric and the To functions, and writing with SignedText, PlainText and Format. Most rules
 * stand in tables of cases; the larger ones are parameterized tests whose PrintTo functions make a
 * failing case readable. Errors are compared by number through ErrorOf: 13 for a text that is no
 * number, 6 for a value out of range. The last test changes the process-wide default locale and
 * puts it back.
 */
#include "common/NumberText.h"
#include "common/VbError.h"
#include "tests/support/ErrorOf.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

using namespace numtext;

namespace {

using testsupport::ErrorOf;

struct ValCase {
    const char* text;
    double expected;
};

// googletest finds this by the type of its argument, so it has to stay in the namespace of
// ValCase.
void PrintTo(const ValCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" -> " << c.expected;
}

class ValTest : public ::testing::TestWithParam<ValCase> {};

TEST_P(ValTest, ReadsTheLeadingNumber)
{
    const ValCase& c = GetParam();
    EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.expected) << "text \"" << c.text << "\"";
}

// Val reads as far as the text makes a number and gives 0 if there is none. Blanks are skipped
// even between digits, so "12  34.5 6" is 1234.56; a leading tab or LF is skipped too, but a CR
// ends the reading. D marks an exponent just as E does. An exponent without digits is ignored, so
// "1e+" is 1, and one too small for a double gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValTest,
    ::testing::Values(ValCase{" .5", 0.5}, ValCase{"-2.5", -2.5}, ValCase{"12abc", 12}, ValCase{"", 0},
                      ValCase{"abc", 0}, ValCase{"1e3", 1000}, ValCase{"  -  3", -3}, ValCase{"1 2", 12},
                      ValCase{"\t\n7", 7}, ValCase{"+4", 4}, ValCase{"1.2.3", 1.2}, ValCase{"2D2", 200},
                      ValCase{"2d-1", 0.2}, ValCase{"1e", 1}, ValCase{"1e+", 1}, ValCase{"1E-2", 0.01},
                      ValCase{"1 e 2", 100}, ValCase{".", 0}, ValCase{"-", 0}, ValCase{"- .5V", -0.5},
                      ValCase{"3,5", 3}, ValCase{"&HFF", 0}, ValCase{"1e-400", 0}, ValCase{"12  34.5 6", 1234.56},
                      ValCase{"\r5", 0}, ValCase{"230 V", 230}, ValCase{"007", 7}));

TEST(NumberTextVal, RaisesOverflowForANumberBeyondADouble)
{
    EXPECT_EQ(ErrorOf([] { Val(QStringLiteral("1e400")); }), 6);
    EXPECT_EQ(ErrorOf([] { Val(QStringLiteral("-2e999")); }), 6);
}

TEST(NumberTextVal, NegativeZeroReadsAsZero)
{
    // A plain comparison cannot show this, as -0.0 equals 0.0; only the sign bit tells them apart.
    EXPECT_FALSE(std::signbit(Val(QStringLiteral("-0"))));
}

TEST(NumberTextIsNumeric, AcceptsOnlyAWholeNumberText)
{
    // Unlike Val, the whole text must be one number. Blanks and tabs may stand around it but not
    // inside: " 12 " passes, "1 2" does not. A number too large for a double gives false here and
    // raises nothing.
    const struct {
        const char* text;
        bool numeric;
    } cases[] = {
        {"12", true},    {" 12 ", true},   {"-2.5", true},  {".5", true},    {"5.", true},   {"1e3", true},
        {"1E+03", true}, {"2D2", true},    {"+.5e-1", true}, {"\t7\t", true}, {"", false},   {" ", false},
        {"abc", false},  {"12abc", false}, {"1.2.3", false}, {"-", false},   {".", false},   {"1e", false},
        {"1 2", false},  {"1e400", false}, {"3,5", false},  {"--1", false},  {"e5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumeric(QString::fromUtf8(c.text)), c.numeric) << "text \"" << c.text << "\"";
}

TEST(NumberTextStrict, ConvertsNumberTexts)
{
    EXPECT_DOUBLE_EQ(ToDouble(QStringLiteral("2.5")), 2.5);
    EXPECT_DOUBLE_EQ(ToDouble(QStringLiteral(" -1e2 ")), -100.0);
    EXPECT_FLOAT_EQ(ToSingle(QStringLiteral("0.1")), 0.1f);
    // ToInteger has the range of 16 bits and ToLong that of 32 bits; the lowest and highest values
    // of both must still convert.
    EXPECT_EQ(ToInteger(QStringLiteral("-32768")), -32768);
    EXPECT_EQ(ToInteger(QStringLiteral("-32768.5")), -32768); // half to even stays in range
    EXPECT_EQ(ToInteger(QStringLiteral("32767")), 32767);
    EXPECT_EQ(ToLong(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(ToLong(QStringLiteral("-2147483648")), std::numeric_limits<qint32>::min());
    EXPECT_EQ(ToLong(QStringLiteral("1.5E3")), 1500);
}

TEST(NumberTextStrict, RaisesTypeMismatchForTextThatIsNoNumber)
{
    // Val accepts all of these, reading "12abc" as 12 and an empty text as 0. The strict functions
    // refuse them.
    for (const char* text : {"", "abc", "12abc", "1.2.3", "-", "1 2"}) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(ErrorOf([&] { ToDouble(t); }), 13) << text;
        EXPECT_EQ(ErrorOf([&] { ToSingle(t); }), 13) << text;
        EXPECT_EQ(ErrorOf([&] { ToInteger(t); }), 13) << text;
        EXPECT_EQ(ErrorOf([&] { ToLong(t); }), 13) << text;
    }
}

TEST(NumberTextStrict, RaisesOverflowOutsideTheTargetType)
{
    EXPECT_EQ(ErrorOf([] { ToInteger(QStringLiteral("32768")); }), 6);
    // The range is checked after rounding: 32767.5 rounds to the even 32768, which no longer fits,
    // while -32768.5 rounds to -32768 and does.
    EXPECT_EQ(ErrorOf([] { ToInteger(QStringLiteral("32767.5")); }), 6);
    EXPECT_EQ(ErrorOf([] { ToInteger(QStringLiteral("-32769")); }), 6);
    EXPECT_EQ(ErrorOf([] { ToLong(QStringLiteral("2147483648")); }), 6);
    EXPECT_EQ(ErrorOf([] { ToLong(QStringLiteral("-2147483649")); }), 6);
    EXPECT_EQ(ErrorOf([] { ToLong(2147483647.5); }), 6);
    EXPECT_EQ(ErrorOf([] { ToSingle(QStringLiteral("1e39")); }), 6);
    EXPECT_EQ(ErrorOf([] { ToDouble(QStringLiteral("1e400")); }), 6);
    // NaN and infinity count as overflow, not as a type mismatch, since the argument is already a
    // number.
    EXPECT_EQ(ErrorOf([] { ToInteger(std::numeric_limits<double>::quiet_NaN()); }), 6);
    EXPECT_EQ(ErrorOf([] { ToLong(std::numeric_limits<double>::infinity()); }), 6);
}

TEST(NumberTextStrict, WholeNumbersRoundHalfToEven)
{
    // A tie goes to the even neighbour: 1.5 and 2.5 both give 2, and 3.5 gives 4. Anything off the
    // tie goes to the nearest, so 2.5001 gives 3.
    const struct {
        double value;
        double rounded;
    } cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},     {-2.5, -2},  {-1.5, -2},
                 {-0.5, 0}, {2.4999, 2}, {2.5001, 3}, {-7.2, -7}, {1e300, 1e300}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
        // Leaves out 1e300, which neither target type can hold: the casts to qint16 and qint32
        // would be undefined.
        if (std::fabs(c.rounded) < 32768) {
            EXPECT_EQ(ToInteger(c.value), static_cast<qint16>(c.rounded)) << c.value;
            EXPECT_EQ(ToLong(c.value), static_cast<qint32>(c.rounded)) << c.value;
        }
    }
    // -0.5 rounds to a zero without a sign; the table cannot show that, as -0.0 compares equal to
    // 0.
    EXPECT_FALSE(std::signbit(RoundHalfEven(-0.5)));
    EXPECT_EQ(ToInteger(QStringLiteral("2.5")), 2);
    EXPECT_EQ(ToLong(QStringLiteral(" 3.5")), 4);
}

// The signed form puts a blank where a minus would stand and drops the zero before the point; the
// plain form does neither. So 0.5 is " .5" and "0.5", and -0.25 is "-.25" and "-0.25".
struct TextCase {
    double value;
    const char* signedText;
    const char* plainText;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.value << " -> \"" << c.signedText << "\" / \"" << c.plainText << '"';
}

class NumberTextForms : public ::testing::TestWithParam<TextCase> {};

// The two forms are compared with each other, not with the value: they keep 15 digits, so
// 123456789012345678 does not come back exactly.
TEST_P(NumberTextForms, WritesSignedAndPlainText)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(SignedText(c.value), QString::fromLatin1(c.signedText)) << c.value;
    EXPECT_EQ(PlainText(c.value), QString::fromLatin1(c.plainText)) << c.value;
    // Both forms read back to the number they were written from.
    EXPECT_DOUBLE_EQ(Val(SignedText(c.value)), Val(PlainText(c.value)));
}

// Numbers are rounded to 15 significant digits, which makes 0.1 + 0.2 come out as .3. Fifteen
// nines are still written in full, but 1e15 would need 16 digits and takes an exponent. On the
// small side 0.0001 is written out and 0.00001 becomes 1E-05. The exponent has a sign and at least
// two digits.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTextForms,
    ::testing::Values(TextCase{6, " 6", "6"}, TextCase{0.5, " .5", "0.5"}, TextCase{-2.5, "-2.5", "-2.5"},
                      TextCase{13.0 / 3.0, " 4.33333333333333", "4.33333333333333"},
                      TextCase{2.0 / 3.0, " .666666666666667", "0.666666666666667"}, TextCase{0, " 0", "0"},
                      TextCase{-0.0, " 0", "0"}, TextCase{-0.25, "-.25", "-0.25"}, TextCase{100, " 100", "100"},
                      TextCase{1e20, " 1E+20", "1E+20"}, TextCase{0.1 + 0.2, " .3", "0.3"},
                      TextCase{1e15, " 1E+15", "1E+15"},
                      TextCase{999999999999999.0, " 999999999999999", "999999999999999"},
                      TextCase{123456789012345678.0, " 1.23456789012346E+17", "1.23456789012346E+17"},
                      TextCase{0.0001, " .0001", "0.0001"}, TextCase{0.00001, " 1E-05", "1E-05"},
                      TextCase{-1.5e-7, "-1.5E-07", "-1.5E-07"}, TextCase{-1234.5, "-1234.5", "-1234.5"}));

// The same rules with 7 digits: 12345678 has 8, so it is rounded and written with an exponent.
TEST(NumberTextForms, SinglePrecisionKeepsSevenDigits)
{
    EXPECT_EQ(PlainSingleText(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(SignedSingleText(0.2f), QStringLiteral(" .2"));
    EXPECT_EQ(SignedSingleText(16.0f), QStringLiteral(" 16"));
    EXPECT_EQ(PlainSingleText(-1.0f / 3.0f), QStringLiteral("-0.3333333"));
    EXPECT_EQ(PlainSingleText(12345678.0f), QStringLiteral("1.234568E+07"));
}

struct FormatCase {
    double value;
    const char* pattern;
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.value << " with \"" << c.pattern << "\" -> \"" << c.expected << '"';
}

class NumberTextFormat : public ::testing::TestWithParam<FormatCase> {};

// "0" writes a digit in any case, "#" only where the number has one. The point of the pattern
// stays even with nothing behind it, so 12 with "#####0.####" is "12.". Whole digits beyond the
// pattern are not cut: 123 with "00" is "123".
TEST_P(NumberTextFormat, FormatsAsThePatternSays)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(Format(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
        << c.value << " with \"" << c.pattern << "\"";
}

// Ties round away from zero here, unlike in ToInteger: 2.5 gives 3 and -2.5 gives -3. The decimal
// digits decide, not the exact binary value: 2.675 is stored slightly below the tie but still
// gives 2.68. A value that rounds to zero loses its minus, so -0.4 is "0". A comma in the pattern
// groups by threes over the whole number, and a minus goes before literal text, as in "-$5".
INSTANTIATE_TEST_SUITE_P(
    Patterns, NumberTextFormat,
    ::testing::Values(
        // voltage form of command lines
        FormatCase{230, "###0.0#", "230.0"}, FormatCase{92.5, "###0.0#", "92.5"},
        FormatCase{229.996, "###0.0#", "230.0"}, FormatCase{0, "###0.0#", "0.0"},
        FormatCase{92.456, "###0.0#", "92.46"}, FormatCase{-5.125, "###0.0#", "-5.13"},
        FormatCase{2.675, "###0.0#", "2.68"}, FormatCase{1.005, "###0.0#", "1.01"},
        FormatCase{12345.5, "###0.0#", "12345.5"},
        // results log times and currents
        FormatCase{12, "#####0.####", "12."}, FormatCase{0.5, "#####0.####", "0.5"},
        FormatCase{1.23456, "#####0.####", "1.2346"}, FormatCase{123456789, "#####0.####", "123456789."},
        FormatCase{0.000004, "#####0.#####", "0."}, FormatCase{0.000005, "#####0.#####", "0.00001"},
        FormatCase{12, "######.####", "12."}, FormatCase{0.5, "######.####", ".5"},
        FormatCase{0, "######.####", "."}, FormatCase{1.234567, "######.#####", "1.23457"},
        FormatCase{-0.00004, "#####.####", "."}, FormatCase{-0.5, "#####.####", "-.5"},
        FormatCase{2.5, "###.#####", "2.5"}, FormatCase{3.999999, "###.#####", "4."},
        // whole-number lists and range hints
        FormatCase{3, "######0", "3"}, FormatCase{2.5, "######0", "3"}, FormatCase{-2.5, "######0", "-3"},
        FormatCase{0.4, "######0", "0"}, FormatCase{-0.4, "######0", "0"},
        FormatCase{1234567, "######0", "1234567"}, FormatCase{10, "#######0", "10"},
        FormatCase{10, "#######0.####", "10."}, FormatCase{10.25, "#######0.####", "10.25"},
        FormatCase{1e20, "######0", "100000000000000000000"},
        // grouped values on the run display
        FormatCase{12345, "##,##0", "12,345"}, FormatCase{1234567, "##,##0", "1,234,567"},
        FormatCase{999.5, "##,##0", "1,000"}, FormatCase{0, "##,##0", "0"}, FormatCase{12, "##,##0", "12"},
        FormatCase{-1234, "##,##0", "-1,234"}, FormatCase{1234.5, "##,##0.0####", "1,234.5"},
        FormatCase{0, "##,##0.0####", "0.0"}, FormatCase{1234567.123456, "##,##0.0####", "1,234,567.12346"},
        // padded whole numbers
        FormatCase{5, "00", "05"}, FormatCase{12, "00", "12"}, FormatCase{123, "00", "123"},
        FormatCase{0, "00", "00"}, FormatCase{7, "000", "007"},
        // "#" alone writes nothing for zero
        FormatCase{0, "###", ""}, FormatCase{5, "###", "5"}, FormatCase{0.4, "###", ""},
        FormatCase{-0.2, "###", ""}, FormatCase{1234, "###", "1234"},
        // literal text around the digits, and no pattern at all
        FormatCase{-5, "$0", "-$5"}, FormatCase{5, "0.0 V", "5.0 V"}, FormatCase{2.5, "", "2.5"}));

TEST(NumberTextLocale, NeverUsesTheLocaleSeparator)
{
    // Holds the default locale in force at this point. The default belongs to the whole process,
    // so it is put back before the checks, with the results kept in variables; otherwise later
    // tests would run with the German one.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString plain = PlainText(1234.5);
    const QString formatted = Format(1234.5, QStringLiteral("##,##0.0#"));
    const double read = Val(QStringLiteral("1234.5"));
    // The comma is the German decimal separator, yet this text must still not count as a number.
    const bool numeric = IsNumeric(QStringLiteral("1234,5"));
    QLocale::setDefault(previous);

    EXPECT_EQ(plain, QStringLiteral("1234.5"));
    EXPECT_EQ(formatted, QStringLiteral("1,234.5"));
    EXPECT_DOUBLE_EQ(read, 1234.5);
    EXPECT_FALSE(numeric);
}

} // namespace
