/*
 * Reads options from the settings file through the platform's profile routines and hands them to
 * the rest of the program. A table of section, key and default drives one loop that adds each
 * result to SetupParameters, which has to exist by then. The company name and the report font
 * bypass that store: they are read at the moment of the call, and the font goes straight onto two
 * controls of the report view.
 */
#include "vantor/reports/OptionsSettings.h"

#include "platform/profile/IniRoutines.h"
#include "platform/profile/Profile.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/reports/Report.h"
#include "vantor/base/Globals.h"


namespace {

// The option reads use a 20-character buffer: at most 19 characters arrive.
constexpr int kOptionBuffer = 20;

struct OptionKey {
    const char* section;
    const char* key;
    const char* defaultValue;
};

// In the order the loader reads them.
constexpr OptionKey kOptionKeys[] = {
    {"OPTIONS", "AC_SWITCH_MODE", "LIVE"},
    {"OPTIONS", "AC_SOURCE_MODE", "LIVE"},
    {"OPTIONS", "COMMUNICATIONS_OPTION_NON_LIVE", "LAST LIVE"},
    {"OPTIONS", "PRESS_KEYBOARD_TO_STOP", "YES"},
    {"OPTIONS", "BEEP_AFTER_TEST", "YES"},
    {"OPTIONS", "REPORT_PROMPT_AFTER_TEST", "YES"},
    {"OPTIONS", "GENERATE_FULL_TEST_REPORT", "YES"},
    {"OPTIONS", "PROMPT_SWITCH_POSITION", "YES"},
    {"OPTIONS", "INSTRUMENT_LANGUAGE", "1"},
    {"OPTIONS", "SOFTWARE_LANGUAGE", "1"},
    {"OPTIONS", "TXRXLOG", "0"},
    {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_INTERFACE_TYPE", "RS232"},
    {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_PORT", "2"},
    {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_BAUDRATE", "9600"},
    {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_STOPBITS", "10"},
    {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_DATABITS", "8"},
    {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_PARITY", "0"},
    {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_ADDRESS", "3"},
    {"ACSWITCH_COMMUNICATIONS", "ACSWITCH_COMMSNAME", "3"},
    {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_INTERFACE_TYPE", "RS232"},
    {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_PORT", "1"},
    {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_ADDRESS", "1"},
    {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_BAUDRATE", "9600"},
    {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_STOPBITS", "10"},
    {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_DATABITS", "8"},
    {"ACSOURCE_COMMUNICATIONS", "ACSOURCE_PARITY", "0"},
};

// Cuts the value to the count that GetString returns, so nothing beyond the delivered characters
// reaches the caller.
QString ReadOption(const QString& section, const QString& key, const QString& defaultValue)
{
    QString value;
    const int count = platform::profile::GetString(section, key, defaultValue, value, kOptionBuffer, SettingsFileName);
    return value.left(count);
}

} // namespace

void LoadOptionsSettings()
{
    for (const OptionKey& option : kOptionKeys) {
        const QString key = QString::fromLatin1(option.key);
        const QString section = QString::fromLatin1(option.section);
        QString value = ReadOption(section, key, QString::fromLatin1(option.defaultValue));
        // Only this value is folded to upper case: "last live" in the file becomes "LAST LIVE",
        // the form of its default. The other values keep the case they have in the file.
        if (key == QLatin1String("COMMUNICATIONS_OPTION_NON_LIVE"))
            value = value.toUpper();
        SetupParameters->Add(key, value, section);
    }
}

QString GetCompanyName()
{
    return ReadIniString(SettingsFileName, QStringLiteral("GENERAL"), QStringLiteral("COMPANY_NAME"));
}

void ApplyReportFont(const QString& viewName)
{
    // The default is empty, so without a FONT entry the function returns before Report::View(),
    // which would otherwise make a hidden view when none exists.
    const QString fontName = ReadOption(QStringLiteral("OPTIONS"), QStringLiteral("FONT"), QString());
    if (fontName.isEmpty() || viewName != QLatin1String("Report"))
        return;
    Report& view = Report::View();
    // TestName and ReportComment have different pointer types; the casts give the braced list the
    // single element type it needs.
    for (QWidget* control : {static_cast<QWidget*>(view.TestName), static_cast<QWidget*>(view.ReportComment)}) {
        // Starts from a copy of the control's own font, so size and weight stay and only the
        // family changes.
        QFont font = control->font();
        font.setFamily(fontName);
        control->setFont(font);
    }
}
