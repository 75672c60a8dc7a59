/*
 * Turns a scale text into a plain number: SplitScale cuts it into number and unit, then one letter
 * of the unit picks the divisor or factor.
 */
#include "driverlib/scopes/ScopeScaleText.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"

namespace {

struct ScaleParts {
    QString number;
    QString unit;
};

ScaleParts SplitScale(QString& sValue, const QString& numberEnd, const QString& unitEnd)
{
    qint16 position = 0;
    ScaleParts parts;
    // Both calls share position, which lets the second one drop the number and its delimiter
    // first.
    parts.number = GetParameter(sValue, position, numberEnd);
    parts.unit = GetParameter(sValue, position, unitEnd);
    return parts;
}

} // namespace

double TektronixVoltsPerDiv(QString& sValue)
{
    const ScaleParts parts = SplitScale(sValue, QStringLiteral("."), QStringLiteral("V"));
    const double value = numtext::Val(parts.number);
    // With "5.000mV" the number is "5" and the unit "000m", giving 0.005.
    const QChar letter = parts.unit.isEmpty() ? QChar() : parts.unit.back();
    if (letter == QLatin1Char('m'))
        return value / 1000;
    if (letter == QLatin1Char('u'))
        return value / 1e6;
    return value;
}

double LeCroyVoltsPerDiv(QString& sValue)
{
    const ScaleParts parts = SplitScale(sValue, QStringLiteral("_"), QStringLiteral("/"));
    const double value = numtext::Val(parts.number);
    // With "50_mV/div" the unit is "mV", giving 0.05; a plain "V" leaves the number unscaled.
    const QChar letter = parts.unit.isEmpty() ? QChar() : parts.unit.front().toUpper();
    switch (letter.unicode()) {
    case 'K':
        return value * 1000;
    case 'M':
        return value / 1000;
    case 'U':
        return value / 1e6;
    case 'N':
        return value / 1e9;
    case 'P':
        return value / 1e12;
    default:
        return value;
    }
}
