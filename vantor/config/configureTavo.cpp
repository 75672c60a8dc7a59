#include "vantor/config/configureTavo.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/MembersByName.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/frmAutoConfigure.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"
#include "vantor/base/OptionRules.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

#include <cmath>
#include <optional>

namespace {

const QString kInstrumentConfiguration = QStringLiteral("INSTRUMENT_CONFIGURATION");

// The field rule, also telling whether the field was followed by a comma.
bool TakeField(QString& rest, QString& field, bool& followedByComma)
{
    followedByComma = false;
    if (rest.isEmpty())
        return false;
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0) {
        field = rest;
        return true;
    }
    field = rest.left(comma);
    rest = rest.mid(comma + 1);
    followedByComma = true;
    return true;
}

// A test type whose set-up line is missing, short or holds a bad count, or
// whose mode list holds an index the model cannot keep, is left out, so the
// operator is never offered a type that cannot be built.
void ReportUnusableType(const QString& name, const QString& key, const QString& fault)
{
    ui::MsgBox(QStringLiteral("The test type \"%1\" is left out: its line %2 in %3 %4.")
                   .arg(name, key, DefinitionsFileName, fault),
               ui::vbOKOnly | ui::vbExclamation, ProductName);
}

const QString kBadSetup =
    QStringLiteral("is missing, incomplete or holds a count that is not a whole number from -32768 to 32767");
const QString kBadModeIndex = QStringLiteral("holds a mode index that is not a whole number from -32768 to 32767");
const QString kUnknownId = QStringLiteral("gives it the IDNumber \"%1\", which names no test this program runs");

// An offered type (IDNumber 10 on) must be one an engine runs: another
// would keep the engine of the type chosen before it and run as that one.
std::optional<QString> UnknownIdNumber(QObject* item)
{
    const auto& known = TestTypeIdKnown();
    if (!known)
        return std::nullopt;
    const QString text = GetMember(item, QStringLiteral("IDNumber")).toString().trimmed();
    if (!numtext::IsNumeric(text))
        return text;
    const double id = numtext::Val(text);
    if (id < 10)
        return std::nullopt;
    if (id > 32767 || id != std::floor(id) || !known(static_cast<qint16>(id)))
        return text;
    return std::nullopt;
}

// A line of a test type's definition that the model cannot hold: the type
// is left out.
struct UnusableLine {
    QString key;
    QString fault;
};

// A mode index: the number at the start of its field, which must fit the
// model's 16 bits.
qint16 ModeIndexOf(const QString& field, const QString& key)
{
    try {
        return numtext::ToInteger(numtext::Val(field));
    } catch (const VbError& e) {
        if (e.Number() != 6)
            throw;
        throw UnusableLine{key, kBadModeIndex};
    }
}

// Reads the six set-up fields of item i; false when the line ends early
// or a count cannot be taken.
bool LoadSetupFields(QObject* item, QString line)
{
    static const char* const members[] = {"Version",          "PulseDescription", "NumberofNumerics",
                                          "NumberofStates",   "NumberOfGenerals", "NumberOfSpecials"};
    for (const char* member : members) {
        QString field;
        bool comma = false;
        if (!TakeField(line, field, comma))
            return false;
        try {
            LetMember(item, QString::fromLatin1(member), field);
        } catch (const VbError& e) {
            if (e.Number() == 13 || e.Number() == 6)
                return false;
            throw;
        }
    }
    return true;
}

// The general parameters of a type, as the editor builder will read them:
// each count is the number of allowed values the builder takes from the
// parameter's own line, so it must be a whole number the model holds and
// no more than that line gives.
void CheckGeneralParameterCounts(QObject* item)
{
    const QString listKey = GetMember(item, QStringLiteral("InstrumentId")).toString() + QStringLiteral("_GENERAL_PARAMETERS");
    QString list = ReadIniString(DefinitionsFile(), kInstrumentConfiguration, listKey);
    if (list.isEmpty())
        return;
    const QString section = GetMember(item, QStringLiteral("InstrumentName")).toString().toUpper();
    const QString comma = QStringLiteral(",");
    int position = 0;
    do {
        const QString name = NextField(list, position, comma);
        const QString countText = NextField(list, position, comma);
        qint16 count = 0;
        try {
            count = numtext::ToInteger(numtext::RoundHalfEven(numtext::Val(countText)));
        } catch (const VbError& e) {
            if (e.Number() != 6)
                throw;
            count = -1;
        }
        if (count < 0)
            throw UnusableLine{listKey, QStringLiteral("holds a count that is not a whole number from 0 to 32767")};
        const QString key = QStringLiteral("GENERAL_PARAMETERS_") + name;
        const QString definition = ReadIniString(DefinitionsFile(), section, key);
        // The parameter's name comes first, its allowed values after it.
        const qsizetype values = definition.isEmpty() ? 0 : definition.count(QLatin1Char(','));
        if (count > values)
            throw UnusableLine{key + QStringLiteral(" of section [") + section + QLatin1Char(']'),
                               QStringLiteral("is missing or holds fewer than the %1 values that %2 announces")
                                   .arg(count)
                                   .arg(listKey)};
    } while (position != 0);
}

QString StoredSystem(const QString& section)
{
    return platform::profile::ReadValue(SettingsFileName, section, QStringLiteral("System"), QStringLiteral("NO INI"),
                                        4000);
}

bool IsNoIni(const QString& value) { return value.toUpper().contains(QStringLiteral("NO INI")); }

} // namespace

QString DefinitionsFile() { return DefinitionsFileName; }

QVariant ConfigureSystem()
{
    Pulse1Form* form = LoadPulse1();
    form->cmbPulseList->clear();
    ui::DoEvents();
    if (!DetectLiveSystem()) {
        if (IsLastLiveSystem(LinkSetting(QStringLiteral("COMMUNICATIONS_OPTION_NON_LIVE")))) {
            if (ReadSystemConfiguration(0) == 0 && ReadSystemConfiguration(1) == 0) {
                UnloadAutoConfigure();
                return 0;
            }
        } else if (ReadSystemConfiguration(1) == 0) {
            return 0;
        }
    }
    // The window may have gone while events ran.
    if (QLabel* panel = SetupConfigPanel(Pulse1))
        panel->setText(SystemText(QStringLiteral("SystemType")));
    FillPulseListAndMenu();
    return QVariant();
}

bool DetectLiveSystem()
{
    CallMember(ConfiguredSystemObject(), QStringLiteral("Flush"));
    // The previous drivers go with the previous Communications, links open.
    // This call keeps its own reference: a configuration run nested in one
    // of the calls below replaces Communications without pulling the
    // drivers from under it.
    const auto communications = std::make_shared<CCommunications>();
    Communications = communications;
    LetMember(communications->mAcSwitch().get(), QStringLiteral("AutoCheckForErrors"), true);
    LetMember(communications->mACSource().get(), QStringLiteral("AutoCheckForErrors"), true);
    if (IsAcSwitchMode())
        OpenSourceCommunications(QStringLiteral("AC SWITCH"));
    else
        CloseSourceCommunications(QStringLiteral("AC SWITCH"));
    if (IsAcSourceMode())
        OpenSourceCommunications(QStringLiteral("AC SOURCE"));
    else
        CloseSourceCommunications(QStringLiteral("AC SOURCE"));
    ui::DoEvents();
    const QString key = DetermineSystemType();
    // The key is recorded once its system has loaded: a configuration that
    // fails part-way leaves the last good one to the next start.
    LoadStandardTypes(key.toUpper());
    QString error;
    if (!platform::profile::WriteString(QStringLiteral("System_Configuration"), QStringLiteral("System"), key,
                                        SettingsFileName, &error))
        ui::MsgBox(QStringLiteral("The system found could not be recorded as System of section "
                                  "[System_Configuration] in %1: %2\rThe next start cannot fall back on it.")
                       .arg(SettingsFileName, error),
                   ui::vbOKOnly | ui::vbExclamation, ProductName);
    return true;
}

QString DetermineSystemType()
{
    const std::shared_ptr<CCommunications> communications = Communications;
    if (!communications)
        throw VbError(91);
    QObject* system = ConfiguredSystemObject();
    QString key;
    if (!GetMember(communications->mACSource().get(), QStringLiteral("Instrumentname")).toString().isEmpty()) {
        LetMember(system, QStringLiteral("SystemType"), QStringLiteral("AC Source Live"));
        key = QStringLiteral("SOURCE");
    }
    const QString switchName =
        GetMember(communications->mAcSwitch().get(), QStringLiteral("Instrumentname")).toString();
    if (!switchName.isEmpty()) {
        if (!key.isEmpty()) {
            key += QStringLiteral("_AND_") + switchName.toUpper();
            LetMember(system, QStringLiteral("SystemType"), QStringLiteral("System Live"));
        } else {
            key = switchName.toUpper();
            LetMember(system, QStringLiteral("SystemType"), QStringLiteral("AC Switch Live"));
        }
    }
    if (key.isEmpty()) {
        LetMember(system, QStringLiteral("SystemType"), QStringLiteral("Non Live"));
        key = QStringLiteral("DEMO");
    }
    return key;
}

bool TakeFixedField(QString& rest, QString& field)
{
    bool comma = false;
    return TakeField(rest, field, comma);
}

int ReadSystemConfiguration(int mode)
{
    QObject* system = ConfiguredSystemObject();
    CallMember(system, QStringLiteral("Flush"));
    QString section;
    if (mode == 1) {
        section = QStringLiteral("USER_DEFINED_CONFIGURATION");
        LetMember(system, QStringLiteral("SystemType"), LoadResString(408));
    } else {
        section = QStringLiteral("System_Configuration");
        LetMember(system, QStringLiteral("SystemType"), LoadResString(409));
    }
    const QString value = StoredSystem(section);
    if (!IsNoIni(value)) {
        LoadStandardTypes(value);
        return -1;
    }
    if (section == QStringLiteral("System_Configuration") && IsNoIni(StoredSystem(QStringLiteral("USER_DEFINED_CONFIGURATION"))))
        ui::MsgBox(LoadResString(404) + QLatin1Char('\n') + LoadResString(405) + QLatin1Char('\n') + LoadResString(406),
                   ui::vbOKOnly, ProductName);
    return 0;
}

void LoadStandardTypes(const QString& key)
{
    QString list = ReadIniString(DefinitionsFile(), key, QStringLiteral("STANDARD_TYPES"));
    if (!list.contains(QLatin1Char(','))) {
        // Without this the operator meets an empty list and no reason.
        // A file that is there but not read (too large, a FIFO) holds no
        // line at all: its reason is the one to give.
        const QFileInfo file(platform::profile::ResolvePath(DefinitionsFileName));
        const QString refusal = platform::profile::ReadRefusal(DefinitionsFileName);
        const QString cause = !refusal.isEmpty() ? QStringLiteral("cannot be read: %1").arg(refusal)
                              : file.isFile() && file.isReadable()
                                  ? QStringLiteral("is missing or names no test type")
                                  : QStringLiteral("cannot be read: the file is missing, not a file or not readable");
        ui::MsgBox(QStringLiteral("No test type can be offered: the line STANDARD_TYPES of section [%1] in %2 %3.")
                       .arg(key, DefinitionsFileName, cause),
                   ui::vbOKOnly | ui::vbExclamation, ProductName);
    } else {
        QObject* system = ConfiguredSystemObject();
        for (;;) {
            QString id, name, number;
            bool comma = false;
            if (!TakeField(list, id, comma) || !TakeField(list, name, comma) || !TakeField(list, number, comma))
                break;
            CallMember(system, QStringLiteral("Add"), {name, id, number});
            if (!comma)
                break;
        }
    }
    LoadInstrumentSetups();
}

std::function<bool(qint16 idNumber)>& TestTypeIdKnown()
{
    static std::function<bool(qint16)> known;
    return known;
}

void LoadInstrumentSetups()
{
    QObject* system = ConfiguredSystemObject();
    int count = SystemCount();
    for (int i = 1; i <= count;) {
        QObject* item = SystemItem(i);
        const QString setupKey = GetMember(item, QStringLiteral("InstrumentId")).toString() + QStringLiteral("_SETUP");
        const QString line = ReadIniString(DefinitionsFile(), kInstrumentConfiguration, setupKey);
        std::optional<UnusableLine> unusable;
        if (const std::optional<QString> id = UnknownIdNumber(item)) {
            unusable = UnusableLine{QStringLiteral("STANDARD_TYPES"), kUnknownId.arg(*id)};
        } else if (!LoadSetupFields(item, line)) {
            unusable = UnusableLine{setupKey, kBadSetup};
        } else {
            try {
                LoadInstrumentParameters(i);
                CheckGeneralParameterCounts(item);
            } catch (const UnusableLine& line) {
                unusable = line;
            }
        }
        if (unusable) {
            ReportUnusableType(GetMember(item, QStringLiteral("InstrumentName")).toString(), unusable->key,
                               unusable->fault);
            CallMember(system, QStringLiteral("Remove"), {i});
            --count;
            continue;
        }
        ++i;
    }
}

void LoadInstrumentParameters(int index)
{
    QObject* item = SystemItem(index);
    QString list = ReadIniString(DefinitionsFile(), kInstrumentConfiguration,
                                 GetMember(item, QStringLiteral("InstrumentId")).toString()
                                     + QStringLiteral("_PARAMETERS"));
    int position = 0;
    const QString comma = QStringLiteral(",");
    do {
        const QString name = NextField(list, position, comma);
        NextField(list, position, comma); // a number the program does not use
        CallMember(item, QStringLiteral("Add"), {name});
        LoadParameterModes(index, name);
    } while (position != 0);
}

void LoadParameterModes(int index, const QString& parameter)
{
    QObject* item = SystemItem(index);
    const QString section = GetMember(item, QStringLiteral("InstrumentName")).toString();
    const QString key = parameter + QStringLiteral("_MODES");
    QString list = ReadIniString(DefinitionsFile(), section, key);
    int position = 0;
    const QString comma = QStringLiteral(",");
    do {
        const QString modeName = NextField(list, position, comma);
        const QString displayName = NextField(list, position, comma);
        const qint16 modeIndex =
            ModeIndexOf(NextField(list, position, comma), key + QStringLiteral(" of section [") + section + QLatin1Char(']'));
        CallMember(item, QStringLiteral("Add"), {parameter, modeName, displayName, modeIndex});
    } while (position != 0);
}
