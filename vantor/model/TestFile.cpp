/*
 * Saves and loads whole test files, which are sectioned key documents holding test block 1 and its
 * time section. Reading keeps a fixed order: the document is loaded, the test and timing are
 * filled from it, and only then are missing keys and time units looked for, because both checks
 * walk the parameters the test has just taken in. Failures travel upward as false plus a text
 * through an optional pointer, and only the two functions that work on CurrentTest and TestTiming
 * show them to the operator. Loading fills new objects and replaces the current ones after every
 * check has passed.
 */
#include "vantor/model/TestFile.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownName.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"

#include <memory>

bool WriteTestFile(const QString& path, const CTestInfo& test, const CTime& timing, QString* error)
{
    // The document starts empty, so what is saved comes from the two SaveIni calls alone. A key
    // must be written by one of them to be in the file.
    platform::profile::ProfileDocument document;
    test.SaveIni(document, 1);
    timing.SaveIni(document, 1);
    return document.Save(path, error);
}

QString MissingKeyText(const QString& section, const QString& key)
{
    return QStringLiteral("key \"%1\" of section [%2] is missing").arg(key, section);
}

namespace {

// An absent key and one whose text is not a number give the same answer, so callers report both as
// missing.
bool NumberAt(const platform::profile::ProfileDocument& document, const QString& section, const QString& key)
{
    return document.Contains(section, key) && numtext::IsNumeric(document.Value(section, key));
}

} // namespace

QString MissingPartOfTestBlock(const platform::profile::ProfileDocument& document, const CTestInfo& test, int n,
                               const BlockKeys& moreKeys)
{
    const QString block = QStringLiteral("Test%1 ").arg(n);
    const QString info = block + QStringLiteral("Test Information");
    // The counts and the state numbers must be numeric, while names need only be present, even if
    // empty.
    if (!NumberAt(document, info, QStringLiteral("Variation Count")))
        return MissingKeyText(info, QStringLiteral("Variation Count"));
    for (const QString& key : moreKeys.information)
        if (!document.Contains(info, key))
            return MissingKeyText(info, key);
    // Every parameter the block names has its own section: without it the
    // parameter would read as one with no type and no values.
    const QString description = block + QStringLiteral("TEST PARAMETER DESCRIPTION");
    // The bounds come from the test, not from the document, so the test must already have been
    // loaded from this same block n. For n = 2 and a parameter "Frequency" the sections looked up
    // are "Test2 Frequency" and "Test2 Frequency STATE 1".
    for (int k = 1; k <= test.Count(); ++k) {
        if (const QString key = QStringLiteral("Parameter %1").arg(k); !document.Contains(description, key))
            return MissingKeyText(description, key);
        const auto parameter = test.Item(k);
        const QString section = block + parameter->VariationID();
        if (!NumberAt(document, section, QStringLiteral("STATE_Number Of States")))
            return MissingKeyText(section, QStringLiteral("STATE_Number Of States"));
        for (int j = 1; j <= parameter->Count(); ++j) {
            const QString state = section + QStringLiteral(" STATE ") + QString::number(j);
            if (!document.Contains(state, QStringLiteral("Name")))
                return MissingKeyText(state, QStringLiteral("Name"));
            for (const QString& key : moreKeys.state)
                if (!document.Contains(state, key))
                    return MissingKeyText(state, key);
        }
    }
    const QString general = block + QStringLiteral("General Parameter Information");
    if (!NumberAt(document, general, QStringLiteral("GenParameter Count")))
        return MissingKeyText(general, QStringLiteral("GenParameter Count"));
    // General parameters share one section and are told apart by number: the second one needs the
    // key "GenName#2" there.
    for (int k = 1; k <= test.CountGeneralParameters(); ++k)
        if (const QString key = QStringLiteral("GenName#%1").arg(k); !document.Contains(general, key))
            return MissingKeyText(general, key);
    return QString();
}

namespace {

// What a file cut short lacks: its test block's part (above), or one of the
// time keys that close the file. Empty when the file is whole. The readers
// take a missing key as empty, so without this a cut file would load as a
// test with no steps and no times.
QString MissingPart(const platform::profile::ProfileDocument& document, const CTestInfo& test)
{
    // The block goes first, so the text names a gap in the parameters before one in the times. No
    // additional keys are asked for here, since the last argument is left at its default.
    if (const QString cut = MissingPartOfTestBlock(document, test, 1); !cut.isEmpty())
        return cut;
    const QString time = QStringLiteral("Test1 Time Information");
    for (const char* key : {"TestDuration", "TestDurationMode", "StepDuration", "StepDurationMode", "StepDelay",
                            "StepDelayMode", "InitialWarmup", "InitialWarmupMode"}) {
        if (!NumberAt(document, time, QString::fromLatin1(key)))
            return MissingKeyText(time, QString::fromLatin1(key));
    }
    // Older files end without the pulse time; one that has it must hold
    // all of it.
    const QString pulseTime = QStringLiteral("PulseTime");
    if (document.Contains(time, pulseTime) && !NumberAt(document, time, pulseTime))
        return MissingKeyText(time, pulseTime);
    return QString();
}

// A time whose units the program does not convert would be read as
// something else ("usec" as seconds ran 100 us as 100 s). Empty when every
// time parameter is in periods, milliseconds or seconds.
QString UnconvertedTimeUnits(const CTestInfo& test)
{
    // Stops at the first state with units that are not converted. Parameters that IsTimeParameter
    // does not accept are passed over, whatever their units say.
    for (int k = 1; k <= test.Count(); ++k) {
        const auto parameter = test.Item(k);
        if (!IsTimeParameter(parameter->VariationID()))
            continue;
        for (int j = 1; j <= parameter->Count(); ++j) {
            const QString units = parameter->Item(j)->Units();
            // The units are tested as the state holds them; the blanks are trimmed for the message
            // alone.
            if (!IsTimeUnit(units))
                return QStringLiteral("The units \"%1\" (key \"Units\" of section [Test1 %2 STATE %3]) are not a time "
                                      "unit the program converts: periods, cycles, ms, msec, s or sec.")
                    .arg(units.trimmed(), parameter->VariationID())
                    .arg(j);
        }
    }
    return QString();
}

} // namespace

bool ReadTestFile(const QString& path, CTestInfo& test, CTime& timing, QString* error)
{
    platform::profile::ProfileDocument document;
    QString refusal;
    // Load may fail without giving a reason. The empty text then stands for a file that is absent
    // or unreadable, and a filled one is quoted.
    if (!document.Load(path, &refusal)) {
        if (error)
            *error = refusal.isEmpty() ? QStringLiteral("The file does not exist or cannot be read.")
                                       : QStringLiteral("The file cannot be read: %1.").arg(refusal);
        return false;
    }
    return ReadTestFile(document, test, timing, error);
}

bool ReadTestFile(const platform::profile::ProfileDocument& document, CTestInfo& test, CTime& timing, QString* error)
{
    // A value that cannot be converted arrives as a thrown VbError and is turned into false with a
    // text here. The test and timing may be partly filled by then, so a caller has to discard them
    // on false. Other exceptions pass through.
    try {
        test.LoadIni(document, 1);
        timing.LoadIni(document, 1);
    } catch (const VbError& e) {
        // An error raised with a number alone still gets a readable text, the general one for that
        // number.
        if (error)
            *error = e.Description().isEmpty() ? VbErrorText(e.Number()) : e.Description();
        return false;
    }
    // This has to come after LoadIni: on a test not yet read the parameter loop would have nothing
    // to walk, and missing sections would go unnoticed.
    const QString missing = MissingPart(document, test);
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("The file is not complete: ") + missing + QLatin1Char('.');
        return false;
    }
    // Only reached for a complete file, so a cut file is reported as incomplete rather than by its
    // units.
    const QString units = UnconvertedTimeUnits(test);
    if (!units.isEmpty()) {
        if (error)
            *error = units;
        return false;
    }
    return true;
}

bool SaveTestFile(const QString& path)
{
    // Preset for the case where the test or the timing is null: the condition then stops before
    // WriteTestFile and this text is what the operator sees. A failed write is expected to put its
    // own reason in its place.
    QString error = QStringLiteral("There is no test to save.");
    if (CurrentTest && TestTiming && WriteTestFile(path, *CurrentTest, *TestTiming, &error))
        return true;
    ui::MsgBox(QStringLiteral("The test could not be saved to\n%1\n\n%2\n\nThe file was not changed.")
                   .arg(ui::ShownName(path), error),
               ui::vbExclamation, QStringLiteral("Save Test"), ui::FullNames({path}));
    return false;
}

bool LoadTestFile(const QString& path)
{
    // Fresh objects take the load, so a file refused halfway leaves the current test and timing as
    // they were.
    auto test = std::make_shared<CTestInfo>();
    auto timing = std::make_shared<CTime>();
    // A file without a coil keeps the special object the test held before.
    if (CurrentTest)
        test->SpecialObject = CurrentTest->SpecialObject;
    QString error;
    if (!ReadTestFile(path, *test, *timing, &error)) {
        ui::MsgBox(QStringLiteral("%1\nis not a valid test file:\n%2\n\nThe test that was loaded is kept.")
                       .arg(ui::ShownName(path), error),
                   ui::vbExclamation, QStringLiteral("Open Test"), ui::FullNames({path}));
        return false;
    }
    test->SetTestName(path);
    // Both pointers change together and only after success, so the test and its timing come from
    // the same file.
    CurrentTest = test;
    TestTiming = timing;
    return true;
}
