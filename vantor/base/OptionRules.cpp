/*
 * Option texts are fetched from the shared SetupParameters by OptionValue and judged by substring,
 * so a missing option reads as empty and makes each yes/no rule answer false.
 */
#include "vantor/base/OptionRules.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/base/Globals.h"

namespace {

// The word must be passed in capitals, since only the value is converted; it matches anywhere, so
// "10" also turns logging on.
bool Holds(const QString& value, const char* word)
{
    return value.toUpper().contains(QLatin1String(word));
}

} // namespace

bool IsOptionSet(const QString& value) { return Holds(value, "YES"); }
bool IsNonLiveMode(const QString& value) { return Holds(value, "NO"); }
bool IsLoggingOn(const QString& value) { return Holds(value, "1"); }
bool IsSerialInterface(const QString& value) { return Holds(value, "RS232"); }
bool IsLastLiveSystem(const QString& value) { return Holds(value, "LAST LIVE"); }

int LanguageNumber(const QString& value)
{
    try {
        return numtext::ToInteger(numtext::Val(value));
    } catch (const VbError&) {
        // A VbError from the conversion ends here as 0 instead of reaching the caller.
        return 0;
    }
}

QString OptionValue(const QString& name)
{
    if (!SetupParameters)
        return QString();
    try {
        const auto parameter = SetupParameters->Item(name);
        return parameter ? parameter->Value() : QString();
    } catch (const VbError&) {
        return QString();
    }
}
