/*
 * Guards the driver's command lines: texts are screened for characters that break a line, values
 * are turned into finite doubles, and failures are thrown as VbError before a caller gets anything
 * to send.
 */
#include "driverlib/acsource/ACSRCTexts.h"

#include "common/NumberText.h"
#include "common/VbError.h"

#include <QRegularExpression>
#include <cmath>

namespace acsrc {

void CheckCommandText(const QString& text, const QString& what)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0) || c == QLatin1Char(';'))
            throw VbError(5, QStringLiteral("The value of %1 holds a character that cannot be sent")
                                 .arg(what));
    }
}

bool IsNumberText(const QString& text)
{
    // Digits may stand on one side of the point only, so "5." and ".5" pass while "." and an empty
    // text fail.
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?[ \\t]*$"));
    return number.match(text).hasMatch();
}

void CheckNumberText(const QString& text, const QString& what)
{
    // Runs first so that "1;2" fails with 5, not 13; the pattern's $ would also let a final line
    // feed through.
    CheckCommandText(text, what);
    if (!IsNumberText(text))
        throw VbError(13, QStringLiteral("AC Source: the value \"%1\" of %2 is not a number").arg(text, what));
}

double FiniteNumber(double value)
{
    if (!std::isfinite(value))
        throw VbError(5, QStringLiteral("AC Source: a value is not a finite number"));
    return value;
}

double NumberValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString();
        if (!IsNumberText(text))
            throw VbError(13, QStringLiteral("AC Source: the value \"%1\" is not a number").arg(text));
        // A text can fit the pattern yet exceed a double's range, such as "1e999".
        return FiniteNumber(numtext::ToDouble(text));
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        throw VbError(13);
    return FiniteNumber(number);
}

QString VoltageText(double value)
{
    return numtext::Format(value, QStringLiteral("###0.0#"));
}

QString BlankSigned(const QVariant& value)
{
    const double number = NumberValue(value);
    // Narrowing back restores the exact single; widened, 0.2 would carry stray digits
    // (0.200000003).
    if (value.typeId() == QMetaType::Float)
        return numtext::SignedSingleText(static_cast<float>(number));
    return numtext::SignedText(number);
}

} // namespace acsrc
