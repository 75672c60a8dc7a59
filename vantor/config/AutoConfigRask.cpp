/*
 * Rebuilds the configured system from a section of the settings file and shows it in the main
 * window's pulse list and menu. LoadSystemFromIni flushes the system, adds the names and numbers
 * from the section's System value, fills the items from their own records, then removes the faulty
 * ones and counts the networks. FillPulseListAndMenu shows what the system holds at that moment,
 * so it belongs after a load. The parsers share the configured system, CDNCoupler, SlotModels and
 * the lists of the configuration window.
 */
#include "vantor/config/AutoConfigRask.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SelectionClick.h"
#include "vantor/config/CCDNCoupler.h"
#include "vantor/config/MembersByName.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/SystemModels.h"
#include "vantor/config/SystemPicture.h"
#include "vantor/config/frmAutoConfigure.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <array>

namespace {

const QString kUserDefined = QStringLiteral("USER_DEFINED_CONFIGURATION");
const QString kLastSetup = QStringLiteral("System_Configuration");
constexpr int kMostFaultyRecords = 10;

// ---------------------------------------------------------------- the list

// True unless the IDNumber is a number below 10: one that cannot be compared
// (not a number, or empty) is listed.
bool IsListed(int position)
{
    // Starts as false, so a conversion that raises an error leaves the item listed.
    bool below = false;
    SkipOnError([&] { below = numtext::ToDouble(SystemItemText(position, QStringLiteral("IDNumber"))) < 10; });
    return !below;
}

void ClearRunTimeMenuElements(QWidget* form)
{
    // Every element made at run time goes, however many a system listed;
    // the design's element 1 stays, hidden.
    QList<int> elements = NewPulseElements(form);
    std::sort(elements.begin(), elements.end(), std::greater<int>());
    for (int index : elements) {
        SkipOnError([&] { UnloadNewPulseElement(form, index); });
        // An element still found after the unload, such as the design's own, is hidden instead.
        if (QAction* element = NewPulseElement(form, index))
            element->setVisible(false);
    }
}

// ------------------------------------------------------- the stored system

QString StoredSystem(const QString& section)
{
    // The default is the text IsNoIni looks for, so a missing entry and a stored "NO INI" are
    // treated alike.
    return platform::profile::ReadValue(SettingsFileName, section, QStringLiteral("System"), QStringLiteral("NO INI"),
                                        4000);
}

bool IsNoIni(const QString& value) { return value.toUpper().contains(QStringLiteral("NO INI")); }

double NumberOf(const QString& text) { return numtext::ToDouble(text); }

// Walks a record one comma field at a time, as the record parsers take it.
class RecordReader {
public:
    explicit RecordReader(QString text) : rest_(std::move(text)) {}

    // Drops the first field and its comma (nothing without a comma).
    void DropFirst()
    {
        // A record of one lone field keeps it, and the next Take returns it as Last.
        const qsizetype comma = rest_.indexOf(QLatin1Char(','));
        if (comma >= 0)
            rest_ = rest_.mid(comma + 1);
    }
    enum class Field { Comma, Last, None };
    // The next field: followed by a comma, the last of the record (the
    // whole rest), or none left.
    Field Take(QString& field)
    {
        // "A,B" gives A with Comma, B with Last, then None. "A," gives A with Comma and then None,
        // so a comma at the end adds no empty field.
        if (rest_.isEmpty())
            return Field::None;
        const qsizetype comma = rest_.indexOf(QLatin1Char(','));
        if (comma < 0) {
            field = rest_;
            rest_.clear();
            return Field::Last;
        }
        field = rest_.left(comma);
        rest_ = rest_.mid(comma + 1);
        return Field::Comma;
    }
    QString Rest() const { return rest_; }

private:
    QString rest_;
};

QListWidget* PulsesList() { return AutoConfigureWindow()->lstPulses; }

// Takes `members` of a pulse record into item n in order. Returns the
// parse's result when the record ends early (false) or true once the
// coupler type and the coupling text are in.
bool ParsePulseFields(const QString& record, int n, const QStringList& membersBeforeCoupler,
                      bool powerQuality)
{
    QObject* item = SystemItem(n);
    RecordReader reader(record);
    reader.DropFirst();
    // A copy, because the timing members are appended to it while the loop runs; the loop reads
    // the size afresh on each pass and so reaches them too.
    QStringList members = membersBeforeCoupler;
    for (int k = 0; k < members.size(); ++k) {
        // This reference must not be used after the append below, which may move the list's
        // storage.
        const QString& member = members[k];
        QString field;
        const RecordReader::Field kind = reader.Take(field);
        if (kind == RecordReader::Field::None)
            return false;
        // Stored before the check for the record's end, so a record that is too short still leaves
        // the fields read so far in the item.
        LetMember(item, member, field);
        if (kind == RecordReader::Field::Last)
            return false;
        if (member == QLatin1String("PulseDescription")) {
            PulsesList()->addItem(field);
            if (powerQuality) {
                // The description decides how many timing fields follow the eight common ones:
                // nine for a transition, otherwise three. The coupler type is thus preceded by 17
                // or 11 fields, not counting the dropped first one.
                const bool transition = field.toUpper().contains(QLatin1String("TRANSITION"));
                const QStringList timing =
                    transition ? QStringList{"MinT1", "MaxT1", "MinT1Step", "MinT2", "MaxT2", "MinT2Step", "MinT3",
                                             "MaxT3", "MinT3Step"}
                               : QStringList{"MinTEvent", "MaxTEvent", "MinTeventStep"};
                members.append(timing);
            }
        }
    }
    QString couplerType;
    const RecordReader::Field kind = reader.Take(couplerType);
    if (kind == RecordReader::Field::None)
        return false;
    LetMember(item, QStringLiteral("CouplerType"), couplerType);
    // A record may end with the coupler type; StaticCoupling is then not written here.
    if (kind == RecordReader::Field::Last)
        return true;
    const QString coupling = reader.Rest();
    if (couplerType.toUpper().contains(QLatin1String("INTE"))) {
        // The type was followed by a bare comma, which leaves no last character to cut off below.
        if (coupling.isEmpty())
            throw VbError(5);
        // The coupling is the whole rest, commas included, less its last character: "AB,C;"
        // becomes "AB,C". It is stored and also appended to the description, so the item's
        // description then differs from the entry already in the list.
        const QString statics = coupling.left(coupling.size() - 1);
        LetMember(item, QStringLiteral("StaticCoupling"), statics);
        LetMember(item, QStringLiteral("PulseDescription"),
                  GetMember(item, QStringLiteral("PulseDescription")).toString() + statics);
    } else {
        LetMember(item, QStringLiteral("StaticCoupling"), QStringLiteral("NONE"));
    }
    return true;
}

// The order is that of the fields in the record; a name added or moved here shifts the values of
// the members after it.
const QStringList kCommonPulseFields = {"PulseDescription", "Version",       "MinVoltage",
                                        "MaxVoltage",       "MinVoltStep",   "MinRepetition",
                                        "MaxRepetition",    "MinRepStep"};

// A null CDNCoupler and CouplerExists at "NO" belong together, as do the object and "YES" in
// SetCoupler; change both or neither.
void SetNoCoupler()
{
    CDNCoupler.reset();
    LetMember(ConfiguredSystemObject(), QStringLiteral("CouplerExists"), QStringLiteral("NO"));
    AutoConfigureWindow()->lstCouplers->addItem(QStringLiteral("No Coupler Available"));
}

// Starts with a new object, so nothing of an earlier coupler is carried over. ParseCouplerRecord
// adds version, limits and couplings afterwards.
void SetCoupler(const QString& type, const QString& name)
{
    CDNCoupler = std::make_shared<CCDNCoupler>();
    LetMember(ConfiguredSystemObject(), QStringLiteral("CouplerExists"), QStringLiteral("YES"));
    CDNCoupler->SetCouplerType(type);
    CDNCoupler->SetCouplerName(name);
    AutoConfigureWindow()->lstCouplers->addItem(CDNCoupler->CouplerName());
}

} // namespace

// The work is split into separately skipped steps, so an error in one, such as a menu element that
// cannot be made, does not keep the later ones from running.
void FillPulseListAndMenu()
{
    Pulse1Form* form = Pulse1;
    SkipOnError([] { ArrangeSystemPicture(); });
    SkipOnError([&] { ClearRunTimeMenuElements(form); });
    // Stands outside the skipped step above, so element 1 is hidden even when the clearing stopped
    // early.
    if (QAction* first = NewPulseElement(form, 1))
        first->setVisible(false);

    int count = 0;
    SkipOnError([&] { count = SystemCount(); });
    // m numbers the menu elements and moves on for listed items, while i is the position in the
    // system. If item 1 is not listed, item 2 gets menu element 1.
    int m = 1;
    for (int i = 1; i <= count; ++i) {
        ui::DoEvents();
        if (!IsListed(i))
            continue;
        ui::DoEvents();
        SkipOnError([&] {
            form->cmbPulseList->addItem(SystemItemText(i, QStringLiteral("PulseDescription")));
        });
        SkipOnError([&] {
            QAction* element = m == 1 ? NewPulseElement(form, 1) : LoadNewPulseElement(form, m);
            if (!element)
                throw VbError(340); // no such element of the menu array
            element->setVisible(true);
            element->setText(SystemItemText(i, QStringLiteral("InstrumentName")));
        });
        ++m;
        ui::DoEvents();
        SkipOnError([&] {
            if (form->cmbPulseList->count() == 0)
                throw VbError(381);
            // The entry carries its system position, since the two differ by more than the fixed
            // offset once an item is left out.
            form->cmbPulseList->setItemData(form->cmbPulseList->count() - 1, i);
        });
        ui::DoEvents();
    }
    ui::DoEvents();
    SkipOnError([&] {
        if (!form)
            throw VbError(91);
        if (form->cmbPulseList->count() > 0) {
            // Choosing the first entry runs the list's Click.
            ui::ShowNoChoice(form->cmbPulseList);
            // Qt signals a change of index, and an empty combo box takes index 0 with its first
            // item, so without the step to no choice this call could go unnoticed.
            form->cmbPulseList->setCurrentIndex(0);
        }
    });
    SkipOnError([&] {
        QLabel* panel = SetupConfigPanel(form);
        if (!panel)
            throw VbError(91);
        panel->setText(SystemText(QStringLiteral("SystemType")));
    });
}

// Mode 1 reads the user-defined section, any other value the last setup. Returns 0 when nothing is
// stored, with the system already flushed, and -1 after a load, even one with faulty records.
int LoadSystemFromIni(int mode)
{
    QObject* system = ConfiguredSystemObject();
    CallMember(system, QStringLiteral("Flush"));
    const QString section = mode == 1 ? kUserDefined : kLastSetup;
    LetMember(system, QStringLiteral("SystemType"), LoadResString(mode == 1 ? 408 : 409));
    const QString value = StoredSystem(section);
    if (IsNoIni(value)) {
        // The message needs both sections to be missing; a missing user-defined section asked for
        // by mode 1 returns 0 silently.
        if (section == kLastSetup && IsNoIni(StoredSystem(kUserDefined)))
            ui::MsgBox(LoadResString(404) + QLatin1Char('\n') + LoadResString(405) + QLatin1Char('\n') +
                           LoadResString(406),
                       ui::vbOKOnly);
        return 0;
    }
    ParseSystemList(value);

    std::array<int, kMostFaultyRecords> faultyPositions{};
    int faulty = 0;
    const int count = SystemCount();
    // Item n is filled from the key "Instruments" followed by n, beginning with Instruments2; no
    // record is read for item 1.
    for (int n = 2; n <= count; ++n) {
        const QString record = ReadIniString(SettingsFileName, section, QStringLiteral("Instruments%1").arg(n));
        const double id = NumberOf(SystemItemText(n, QStringLiteral("IDNumber")));
        if (id == 3)
            ParseCouplerRecord(record, n);
        // An IDNumber of 3 marks the coupler and 10 or above a pulse. Items with other numbers
        // keep just what ParseSystemList gave them.
        if (id >= 10) {
            const bool ok = record.toUpper().contains(QLatin1String("PQT")) ? ParsePowerQualityRecord(record, n)
                                                                            : ParsePulseNetworkRecord(record, n);
            if (!ok) {
                ShowSequenceError(1, QStringLiteral("'Undefined'"));
                ++faulty;
                // The eleventh faulty record raises the error before it could be written past the
                // ten places of the array.
                if (faulty > kMostFaultyRecords)
                    throw VbError(9);
                faultyPositions[static_cast<size_t>(faulty - 1)] = n;
            }
        }
    }
    // Positions were collected in rising order, so going backwards keeps a removal from shifting
    // those still to be removed.
    for (int k = faulty; k >= 1; --k)
        CallMember(system, QStringLiteral("Remove"), {faultyPositions[static_cast<size_t>(k - 1)]});
    LetMember(system, QStringLiteral("FaultyPulses"), faulty);
    // Runs after the removal, so faulty items do not count as networks.
    CountPulseNetworks();
    return -1;
}

void ParseSystemList(const QString& text)
{
    if (!text.contains(QLatin1Char(',')))
        return;
    QObject* system = ConfiguredSystemObject();
    RecordReader reader(text);
    for (;;) {
        QString name, number;
        // "A,1,B,2" adds A with 1 and B with 2, while "A,1,B" adds just A.
        if (reader.Take(name) != RecordReader::Field::Comma || reader.Rest().isEmpty())
            return; // a lone last name adds nothing
        const RecordReader::Field kind = reader.Take(number);
        CallMember(system, QStringLiteral("Add"), {name, number});
        if (kind != RecordReader::Field::Comma || reader.Rest().isEmpty())
            return;
    }
}

bool ParsePulseNetworkRecord(const QString& record, int n)
{
    return ParsePulseFields(record, n, kCommonPulseFields, false);
}

bool ParsePowerQualityRecord(const QString& record, int n)
{
    return ParsePulseFields(record, n, kCommonPulseFields, true);
}

// Takes the fields in the order type, name, version, eight voltage limits, selected limit, then
// pairs of coupling id and name. After the name, an empty field ends the reading without an error
// and the coupler keeps what was set until then.
void ParseCouplerRecord(const QString& record, int /*n*/)
{
    QString text = record;
    // Otherwise the carriage return would become part of the record's last field.
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    QString type;
    QString rest;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        type = text.left(comma);
        rest = text.mid(comma + 1);
    } else {
        if (text.toUpper().contains(QLatin1String("NO CDN CONNECTED"))) {
            SetNoCoupler();
            return;
        }
        // Without a comma the whole text is taken as the coupler's name and the type stays empty.
        rest = text;
    }
    // Neither SetCoupler nor SetNoCoupler has run at this point, so an empty record leaves
    // CDNCoupler and CouplerExists untouched here.
    if (rest.isEmpty())
        return;
    const QString upperRest = rest.toUpper();
    const qsizetype nameEnd = rest.indexOf(QLatin1Char(','));
    if (nameEnd < 0) {
        // These wider tests apply to a name with no fields after it; with more fields, "NO CDN
        // CONNECTED" alone means no coupler.
        if (upperRest.contains(QLatin1String("NO CDN CONNECTED")) ||
            upperRest.contains(QLatin1String("NO CONFIGURATION AVAILABLE")) || upperRest.contains(QLatin1String("INT"))) {
            SetNoCoupler();
            return;
        }
        SetCoupler(type, rest);
        return;
    }
    if (upperRest.contains(QLatin1String("NO CDN CONNECTED"))) {
        SetNoCoupler();
        return;
    }
    SetCoupler(type, rest.left(nameEnd));
    QString fields = rest.mid(nameEnd + 1);
    // Carries the reading place from one NextField call to the next, so the calls below must keep
    // the record's order.
    int position = 0;
    const QString delimiter = QStringLiteral(",");
    QString field = NextField(fields, position, delimiter);
    if (field.isEmpty())
        return;
    CDNCoupler->SetVersion(field);
    for (int i = 1; i <= 8; ++i) {
        field = NextField(fields, position, delimiter);
        if (field.isEmpty())
            return;
        CDNCoupler->SetVoltageLimits(i, field);
    }
    field = NextField(fields, position, delimiter);
    if (field.isEmpty())
        return;
    CDNCoupler->SetSelectedVoltageLimit(field);
    for (;;) {
        const QString id = NextField(fields, position, delimiter);
        if (id.isEmpty())
            return;
        const QString name = NextField(fields, position, delimiter);
        if (name.isEmpty())
            return;
        // The record holds the id before the name, but AddCoupling takes the name first.
        CDNCoupler->AddCoupling(name.trimmed(), id);
    }
}

void CountPulseNetworks()
{
    QObject* system = ConfiguredSystemObject();
    // Network numbers come from at most two characters, or are 0 without an underscore, so this
    // start value matches none and the first pulse opens a network.
    qint16 previous = -1000;
    qint16 count = 0;
    const int items = SystemCount();
    for (int n = 2; n <= items; ++n) {
        if (NumberOf(SystemItemText(n, QStringLiteral("IDNumber"))) < 10)
            continue;
        const QVariant number = NetworkNumberFromName(SystemItemText(n, QStringLiteral("InstrumentName")));
        const qint16 network = number.isValid() ? numtext::ToInteger(number.toDouble()) : 0;
        QString description = SystemItemText(n, QStringLiteral("PulseDescription"));
        int position = 0;
        const QString word = NextField(description, position, QStringLiteral(" "));
        // Compares with the previous pulse alone, so pulses of one network must stand together: 4,
        // 4, 7 counts two networks, but 4, 7, 4 counts three.
        if (network != previous) {
            ++count;
            LetMember(system, QStringLiteral("NetworkCount"), count);
            // The first network goes to index 1, so SlotModels needs one place more than there are
            // networks.
            if (count < 0 || count >= static_cast<int>(SlotModels.size()))
                throw VbError(9);
            const UnitModel* model = NetworkByName(NetworkNameFromDescription(word));
            if (!model)
                throw VbError(13);
            SlotModels[static_cast<size_t>(count)] = model->code;
            AutoConfigureWindow()->lstPulseNetworks->addItem(word);
        }
        previous = network;
    }
}

QVariant NetworkNumberFromName(const QString& name)
{
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return QVariant();
    // Takes at most two characters after the first underscore: "AB_123" gives 12. The invalid
    // value returned without an underscore is read as 0 by CountPulseNetworks.
    return numtext::Val(name.mid(underscore + 1, 2));
}

// Takes the fourth to seventh characters: "ABCDEFGH" gives "DEFG", and a word of three characters
// or fewer an empty text.
QString NetworkNameFromDescription(const QString& word) { return word.mid(3, 4); }

// "X,12" gives 12. A reply without a comma gives 0, which a caller cannot tell from a value of 0.
qint32 ParseValueAfterComma(const QString& reply)
{
    const qsizetype comma = reply.indexOf(QLatin1Char(','));
    if (comma < 0)
        return 0;
    return numtext::ToLong(numtext::Val(reply.mid(comma + 1)));
}
