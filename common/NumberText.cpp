#include "common/NumberText.h"

#include "common/VbError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace numtext {
namespace {

// The characters the leading-number read steps over wherever they stand.
bool IsValBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsExponentMark(QChar c)
{
    const QChar u = c.toUpper();
    return u == QLatin1Char('E') || u == QLatin1Char('D');
}

// Roughly the power of ten of a clean number text ("123e5" gives 8, "0.001"
// gives -2); the caller only asks whether it is far above or below 0.
long DecimalMagnitude(const std::string& clean)
{
    const auto ePos = clean.find('e');
    const std::string mantissa = clean.substr(0, ePos);
    long exponent = 0;
    if (ePos != std::string::npos) {
        const std::string e = clean.substr(ePos + 1);
        std::from_chars(e.data() + (e[0] == '+' ? 1 : 0), e.data() + e.size(), exponent);
        if (exponent == 0 && e.find_first_of("123456789") != std::string::npos)
            exponent = e[0] == '-' ? -100000 : 100000; // too long to hold: far out either way
    }
    const auto point = mantissa.find('.');
    const auto firstSignificant = mantissa.find_first_of("123456789");
    if (firstSignificant == std::string::npos)
        return -1;
    long position = 0; // digits the first significant one stands left of the point
    if (point == std::string::npos || firstSignificant < point)
        position = static_cast<long>((point == std::string::npos ? mantissa.size() : point) - firstSignificant);
    else
        position = -static_cast<long>(firstSignificant - point - 1);
    return position + exponent;
}

// Parses a number made of ASCII characters only: optional "-", digits, one
// ".", optional "e" exponent. std::from_chars ignores the process locale, so
// the result never depends on the user's decimal separator.
double ParseCleanNumber(const std::string& clean)
{
    double result = 0.0;
    const char* first = clean.data();
    const char* last = clean.data() + clean.size();
    const auto [ptr, ec] = std::from_chars(first, last, result, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports underflow the same way: a tiny value is 0, only a
        // huge one is an overflow.
        if (DecimalMagnitude(clean) > 0)
            throw VbError(6);
        return 0.0;
    }
    if (ec != std::errc() || ptr != last)
        return 0.0;
    if (std::isinf(result))
        throw VbError(6);
    return result;
}

// Reads mantissa digits (with at most one ".") into `out` starting at `i`.
// Blanks are skipped only when `skipBlanks` is set. Returns the count of
// digits read.
int ReadMantissa(const QString& text, qsizetype& i, bool skipBlanks, std::string& out)
{
    int digits = 0;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (skipBlanks && IsValBlank(c))
            continue;
        if (IsAsciiDigit(c)) {
            out.push_back(static_cast<char>(c.unicode()));
            ++digits;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            out.push_back('.');
            seenPoint = true;
        } else {
            break;
        }
    }
    return digits;
}

// Reads an exponent ("E" or "D", optional sign, digits) at `i` when one
// stands there; appends it to `out` and moves `i` past it. A mark without
// digits is not an exponent and leaves everything unchanged.
void ReadExponent(const QString& text, qsizetype& i, bool skipBlanks, std::string& out)
{
    if (i >= text.size() || !IsExponentMark(text.at(i)))
        return;
    qsizetype j = i + 1;
    auto skip = [&] {
        while (skipBlanks && j < text.size() && IsValBlank(text.at(j)))
            ++j;
    };
    skip();
    std::string exponent = "e";
    if (j < text.size() && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-'))) {
        exponent.push_back(static_cast<char>(text.at(j).unicode()));
        ++j;
    }
    int digits = 0;
    for (; j < text.size(); ++j) {
        const QChar c = text.at(j);
        if (skipBlanks && IsValBlank(c))
            continue;
        if (!IsAsciiDigit(c))
            break;
        exponent.push_back(static_cast<char>(c.unicode()));
        ++digits;
    }
    if (digits == 0)
        return;
    out += exponent;
    i = j;
}

// A number text in the strict sense: sign, digits with at most one ".",
// at least one digit, optional exponent; blanks only around it.
bool ParseStrict(const QString& text, double& value)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    std::string clean;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        if (t.at(i) == QLatin1Char('-'))
            clean.push_back('-');
        ++i;
    }
    if (ReadMantissa(t, i, false, clean) == 0)
        return false;
    ReadExponent(t, i, false, clean);
    if (i != t.size())
        return false;
    value = ParseCleanNumber(clean);
    return true;
}

double Normalised(double value)
{
    return value == 0.0 ? 0.0 : value; // no "-0"
}

// The shortest text of `value` with at most `digits` significant digits, in
// the classic general form: exponent form ("1E+15", "1E-05") only below
// 1E-4 or from 10^digits up.
std::string GeneralText(double value, int digits)
{
    char buffer[64];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, Normalised(value), std::chars_format::general, digits);
    std::string text = ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

QString PlainFromGeneral(const std::string& general)
{
    return QString::fromLatin1(general.data(), static_cast<qsizetype>(general.size()));
}

QString SignedFromGeneral(std::string general)
{
    const bool negative = !general.empty() && general.front() == '-';
    if (negative)
        general.erase(0, 1);
    if (general.size() > 1 && general[0] == '0' && general[1] == '.')
        general.erase(0, 1);
    return QLatin1Char(negative ? '-' : ' ') + PlainFromGeneral(general);
}

// --- Format -----------------------------------------------------------

struct Pattern {
    QString prefix;
    QString suffix;
    int minIntegerDigits = 0; // "0"s before the point
    bool grouping = false;    // a "," among the integer placeholders
    bool hasPoint = false;
    int decimals = 0;    // placeholders after the point
    int minDecimals = 0; // of which always written ("0"), counted from the point
};

bool IsPlaceholder(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0');
}

bool IsPatternChar(QChar c)
{
    return IsPlaceholder(c) || c == QLatin1Char('.') || c == QLatin1Char(',');
}

Pattern ParsePattern(const QString& pattern)
{
    Pattern p;
    qsizetype first = 0;
    while (first < pattern.size() && !IsPatternChar(pattern.at(first)))
        ++first;
    qsizetype last = pattern.size();
    while (last > first && !IsPatternChar(pattern.at(last - 1)))
        --last;
    p.prefix = pattern.left(first);
    p.suffix = pattern.mid(last);

    bool afterPoint = false;
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            p.hasPoint = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            p.grouping = true;
        } else if (IsPlaceholder(c)) {
            if (afterPoint) {
                ++p.decimals;
                if (c == QLatin1Char('0'))
                    p.minDecimals = p.decimals;
            } else if (c == QLatin1Char('0')) {
                ++p.minIntegerDigits;
            }
        }
    }
    return p;
}

// The magnitude of `value` rounded half away from zero to `decimals` places,
// as integer digits and decimal digits. The value is first taken to 15
// significant decimal digits, as the classic conversions see a double, so
// 2.675 rounds to 2.68 and 229.996 to 230.00.
void RoundedDigits(double value, int decimals, std::string& integerDigits, std::string& decimalDigits)
{
    char buffer[64];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const std::string sci = ec == std::errc() ? std::string(buffer, ptr) : std::string("0.00000000000000e+00");
    const auto ePos = sci.find('e');
    std::string digits;
    for (std::size_t k = 0; k < ePos; ++k)
        if (sci[k] != '.')
            digits.push_back(sci[k]);
    long pointPos = std::stol(sci.substr(ePos + 1)) + 1; // digits before the point

    if (pointPos < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - pointPos), '0');
        pointPos = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(pointPos + decimals);
    if (digits.size() < keep + 1)
        digits.append(keep + 1 - digits.size(), '0');
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        long k = static_cast<long>(keep) - 1;
        for (; k >= 0; --k) {
            if (digits[static_cast<std::size_t>(k)] == '9') {
                digits[static_cast<std::size_t>(k)] = '0';
            } else {
                ++digits[static_cast<std::size_t>(k)];
                break;
            }
        }
        if (k < 0) {
            digits.insert(0, 1, '1');
            ++pointPos;
        }
    }
    integerDigits = digits.substr(0, static_cast<std::size_t>(pointPos));
    decimalDigits = digits.substr(static_cast<std::size_t>(pointPos));
    const auto nonZero = integerDigits.find_first_not_of('0');
    integerDigits = nonZero == std::string::npos ? std::string() : integerDigits.substr(nonZero);
}

std::string Grouped(const std::string& digits)
{
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[k]);
    }
    return out;
}

} // namespace

double Val(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsValBlank(text.at(i)))
        ++i;
    std::string clean;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        if (text.at(i) == QLatin1Char('-'))
            clean.push_back('-');
        ++i;
    }
    if (ReadMantissa(text, i, true, clean) == 0)
        return 0.0;
    ReadExponent(text, i, true, clean);
    return Normalised(ParseCleanNumber(clean));
}

bool IsNumeric(const QString& text)
{
    double value = 0.0;
    try {
        return ParseStrict(text, value);
    } catch (const VbError&) {
        return false; // too large to be held as a number
    }
}

double ToDouble(const QString& text)
{
    double value = 0.0;
    if (!ParseStrict(text, value))
        throw VbError(13);
    return Normalised(value);
}

float ToSingle(const QString& text)
{
    const double value = ToDouble(text);
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        throw VbError(6);
    return static_cast<float>(value);
}

qint16 ToInteger(const QString& text)
{
    return ToInteger(ToDouble(text));
}

qint32 ToLong(const QString& text)
{
    return ToLong(ToDouble(text));
}

qint16 ToInteger(double value)
{
    const double r = RoundHalfEven(value);
    if (std::isnan(r) || r < -32768.0 || r > 32767.0)
        throw VbError(6);
    return static_cast<qint16>(r);
}

qint32 ToLong(double value)
{
    const double r = RoundHalfEven(value);
    if (std::isnan(r) || r < -2147483648.0 || r > 2147483647.0)
        throw VbError(6);
    return static_cast<qint32>(r);
}

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double below = std::floor(value);
    const double fraction = value - below;
    double r = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        r = below + 1.0;
    return Normalised(r);
}

QString SignedText(double value)
{
    return SignedFromGeneral(GeneralText(value, 15));
}

QString PlainText(double value)
{
    return PlainFromGeneral(GeneralText(value, 15));
}

QString SignedSingleText(float value)
{
    return SignedFromGeneral(GeneralText(static_cast<double>(value), 7));
}

QString PlainSingleText(float value)
{
    return PlainFromGeneral(GeneralText(static_cast<double>(value), 7));
}

QString Format(double value, const QString& pattern)
{
    if (pattern.isEmpty() || !std::isfinite(value))
        return PlainText(value);
    const Pattern p = ParsePattern(pattern);

    std::string integerDigits;
    std::string decimalDigits;
    RoundedDigits(value, p.decimals, integerDigits, decimalDigits);
    const bool isZero = integerDigits.empty() && decimalDigits.find_first_not_of('0') == std::string::npos;

    if (static_cast<int>(integerDigits.size()) < p.minIntegerDigits)
        integerDigits.insert(0, static_cast<std::size_t>(p.minIntegerDigits) - integerDigits.size(), '0');
    while (static_cast<int>(decimalDigits.size()) > p.minDecimals && !decimalDigits.empty() &&
           decimalDigits.back() == '0')
        decimalDigits.pop_back();

    std::string body = p.grouping ? Grouped(integerDigits) : integerDigits;
    if (p.hasPoint)
        body += '.' + decimalDigits;

    QString result;
    if (value < 0.0 && !isZero)
        result += QLatin1Char('-');
    result += p.prefix;
    result += QString::fromLatin1(body.data(), static_cast<qsizetype>(body.size()));
    result += p.suffix;
    return result;
}

bool IsNumberValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString ValueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return PlainText(value.toDouble());
    case QMetaType::Float:
        return PlainSingleText(value.toFloat());
    default:
        // Whole numbers and texts convert the same in every locale.
        return value.toString();
    }
}

} // namespace numtext
