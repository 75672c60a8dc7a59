/*
 * Brings a power-magnetics test file with one varied parameter to the two-parameter layout. A
 * chain of checks returns true early for files that do not qualify; the rest fills in the new
 * sections in the document in memory, taking the frequency from the second general parameter and
 * its limits from the definitions file, and saves once at the end. Nothing reaches the disk before
 * that save.
 */
#include "vantor/model/UpgradePowerMagneticsTestFile.h"

#include "common/NumberText.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownName.h"
#include "vantor/base/Globals.h"
#include "vantor/model/CoilDatabase.h"

#include <array>

namespace {

// Twelve fields of a definition list. Fields 1-11: the text before the
// next comma; without a comma the rest is taken and kept, so every later
// field repeats it. Field 12 is the decimals flag.
struct Definition {
    std::array<QString, 12> field;
    bool isFloat = false;
};

// A short list repeats its last entry: "1,2,3" gives "1" and "2" in field[0] and field[1] and "3"
// in field[2] to field[10]. The remaining "3" also feeds the flag, so isFloat becomes true. An
// empty list leaves empty fields and false.
Definition SplitDefinition(QString rest)
{
    Definition d;
    for (int i = 0; i < 11; ++i) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            d.field[i] = rest.left(comma);
            rest = rest.mid(comma + 1);
        } else {
            d.field[i] = rest;
        }
    }
    // After eleven commas the remainder is the twelfth entry; anything past a further comma is
    // ignored.
    if (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        d.isFloat = numtext::Val(comma >= 0 ? rest.left(comma) : rest) != 0;
    }
    return d;
}

} // namespace

bool UpgradePowerMagneticsTestFile(const QString& fileName, platform::profile::ProfileDocument& document)
{
    const QString info = QStringLiteral("Test1 Test Information");
    if (!document.Value(info, QStringLiteral("Version")).contains(ProductName))
        return true;
    // Upper case here lets the later search for "CONTINUOUS" match however the file spells it.
    const QString pulseType = document.Value(info, QStringLiteral("Pulse Type")).toUpper();
    if (!TypeHoldsCoil(pulseType))
        return true;
    // Only the one-parameter layout qualifies (a count such as 10 or 21 would
    // otherwise lose its second parameter).
    const QString count = document.Value(info, QStringLiteral("Variation Count"));
    if (!numtext::IsNumeric(count) || numtext::Val(count) != 1)
        return true;

    const QString parameter = QStringLiteral("Test1 Frequency");
    const QString entry = QStringLiteral("Test1 Frequency STATE 1");
    const QString general = QStringLiteral("Test1 General Parameter Information");
    auto put = [&](const QString& section, const char* key, const QString& value) {
        document.SetValue(section, QString::fromLatin1(key), value);
    };
    // The new count also marks the file as done: a second call finds 2 instead of 1 and returns
    // early.
    put(info, "Variation Count", QStringLiteral("2"));
    put(QStringLiteral("Test1 TEST PARAMETER DESCRIPTION"), "Parameter 2", QStringLiteral("Frequency"));
    put(parameter, "Parameter Type ", QStringLiteral("NUMERIC"));
    put(parameter, "STATE_CurrentStateIndex ", QStringLiteral("1"));
    put(parameter, "STATE_RunStateIndex ", QStringLiteral("1"));
    put(parameter, "STATE_Number Of States ", QStringLiteral("1"));
    put(entry, "Name ", QStringLiteral("Frequency"));
    put(entry, "Operation Mode ", QStringLiteral("0"));

    // This one value becomes the initial, current and run value of the new state, since a static
    // parameter does not move.
    const QString v = document.Value(general, QStringLiteral("Value#2"));
    // The section name is a lookup key, so its spelling has to agree with the definitions file;
    // changing it here alone would look up another section.
    const QString definitionSection = pulseType.contains(QLatin1String("CONTINUOUS"))
                                          ? QStringLiteral("POWER MAGNETICS CONTINOUS")
                                          : QStringLiteral("POWER MAGNETICS BURST");
    const Definition d = SplitDefinition(platform::profile::ReadValue(
        DefinitionsFileName, definitionSection, QStringLiteral("FREQUENCY"), QString(), 500));

    // The indexes count from 0: field[3] and field[4], the minimum and maximum, are the fourth and
    // fifth entries of the list.
    put(entry, "Initial ", v);
    put(entry, "Final ", d.field[6]);
    put(entry, "Step ", d.field[7]);
    put(entry, "Current ", v);
    put(entry, "Min Value ", d.field[3]);
    put(entry, "Max Value ", d.field[4]);
    put(entry, "Number of Steps ", QStringLiteral("1"));
    put(entry, "Total Number of Steps ", QStringLiteral("1"));
    put(entry, "Minimum Step Value ", d.field[8]);
    put(entry, "Operation Mode String ", QStringLiteral("Static"));
    put(entry, "Units ", d.field[10]);
    put(entry, "Run Value ", v);
    put(entry, "Option Mode ", QStringLiteral("0"));
    put(entry, "IsFloat ", d.isFloat ? QStringLiteral("True") : QStringLiteral("False"));
    // Frequency is now a varied parameter, so the general list is shortened to its first entry.
    // The keys numbered 2 stay in the section but are no longer counted.
    put(general, "GenParameter Count", QStringLiteral("1"));

    QString error;
    // The document already holds the new layout at this point, so after a failed save it differs
    // from the file on disk.
    if (document.Save(fileName, &error))
        return true;
    ui::MsgBox(QStringLiteral("The test file\n%1\ncould not be brought up to date:\n%2\n\nThe file was not changed.")
                   .arg(ui::ShownName(fileName), error),
               ui::vbExclamation, QStringLiteral("Open Test"), ui::FullNames({fileName}));
    return false;
}
