#include "vantor/editor/InstrumentVariations.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/config/MembersByName.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

#include <vector>

namespace {

const QLatin1Char kComma(',');

// The first field: the text before the first comma, or the whole text.
QString FirstField(const QString& text)
{
    const qsizetype comma = text.indexOf(kComma);
    return comma < 0 ? text : text.left(comma);
}

// Drops the first field and its comma; a text without a comma stays as it
// is (so its last field is read again by whoever comes next). Returns whether
// a comma was found.
bool DropFirstField(QString& text)
{
    const qsizetype comma = text.indexOf(kComma);
    if (comma < 0)
        return false;
    text.remove(0, comma + 1);
    return true;
}

// A state's one value set, or the default variation's.
std::shared_ptr<CMultiVariations> StateList(const QString& state, const QString& units)
{
    auto list = std::make_shared<CMultiVariations>();
    list->Add(state, 0, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
              QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), units, false);
    return list;
}

QString SourceTypeForKey()
{
    const std::shared_ptr<CCommunications> links = Communications;
    const std::shared_ptr<QObject> source = links ? links->mACSource() : nullptr;
    if (!source)
        return QStringLiteral("THREE");
    QString sourceType = GetMember(source.get(), QStringLiteral("SourceType")).toString();
    if (sourceType.isEmpty()) {
        sourceType = QStringLiteral("THREE");
        LetMember(source.get(), QStringLiteral("SourceType"), sourceType);
    }
    return sourceType;
}

} // namespace

QString VariationKey(int type, int parameter)
{
    QObject* parameterItem = CallMember(SystemItem(type), QStringLiteral("Item"), {parameter}).value<QObject*>();
    if (!parameterItem)
        throw VbError(91);
    const QString name = GetMember(parameterItem, QStringLiteral("Parameter")).toString();
    QString firstMode;
    if (auto* mode = CallMember(parameterItem, QStringLiteral("Item"), {1}).value<QObject*>())
        firstMode = GetMember(mode, QStringLiteral("ModeName")).toString();
    const QString upperMode = firstMode.toUpper();
    if (upperMode.contains(name))
        return name;
    if (upperMode.contains(QLatin1String("INSTR_DEFINED")))
        return name + QLatin1Char('_') + SourceTypeForKey();
    return name + QLatin1Char('_') + firstMode;
}

void LoadInstrumentVariations(int type)
{
    QObject* item = SystemItem(type);
    const QString section = GetMember(item, QStringLiteral("InstrumentName")).toString();
    const int count = CallMember(item, QStringLiteral("Count")).toInt();
    for (int i = 1; i <= count; ++i) {
        const QString key = VariationKey(type, i);
        QObject* parameterItem = CallMember(item, QStringLiteral("Item"), {i}).value<QObject*>();
        const QString parameter = GetMember(parameterItem, QStringLiteral("Parameter")).toString();
        ParseVariationDefinitions(type, parameter, i, key, section);
    }
}

void ParseVariationDefinitions(int type, const QString& parameter, int position, const QString& key,
                               const QString& section)
{
    Q_UNUSED(type);
    Q_UNUSED(parameter);
    QString v = ReadIniString(DefinitionsFileName, section, key);
    if (!v.contains(kComma))
        return;
    const int before = CurrentTest->Count();
    bool more = true;
    while (more) {
        const QString name = FirstField(v);
        DropFirstField(v);
        const QString variationType = FirstField(v);
        const QString upper = variationType.toUpper();
        if (upper.contains(QLatin1String("NUMERIC")))
            AddNumericVariation(v, variationType, name, position);
        else if (upper.contains(QLatin1String("STATE")))
            AddStateVariation(v, variationType, name);
        more = DropFirstField(v);
    }
    // The identifier goes to the variations this list added, whatever their
    // positions: a list that added none leaves every variation as it was.
    for (int i = before + 1; i <= CurrentTest->Count(); ++i)
        CurrentTest->Item(i)->SetINIIdentifier(key);
}

void AddNumericVariation(QString& rest, const QString& variationType, const QString& name, int position)
{
    Q_UNUSED(position);
    DropFirstField(rest);
    const QString modeField = FirstField(rest);
    QString fields[8]; // min, max, initial, final, step, min step, current, units
    for (QString& field : fields) {
        DropFirstField(rest);
        field = FirstField(rest);
    }
    DropFirstField(rest);
    const bool isFloat = !rest.isEmpty() && numtext::Val(FirstField(rest)) != 0;
    // An entry whose mode is not a number is left out; its fields are used
    // up all the same, so the list goes on with the next entry.
    qint16 mode = 0;
    if (!SkipOnError([&] { mode = numtext::ToInteger(modeField); }))
        return;
    auto variation = std::make_shared<CMultiVariations>();
    variation->Add(name, mode, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7],
                   isFloat);
    CurrentTest->AddMultiVariationObject(name, variationType, {variation}, 1, 1);
}

void AddStateVariation(QString& rest, const QString& variationType, const QString& name)
{
    std::vector<std::shared_ptr<CMultiVariations>> states;
    if (DropFirstField(rest) && !rest.isEmpty()) {
        const QString state = FirstField(rest);
        DropFirstField(rest);
        states.push_back(StateList(state, QStringLiteral(" ")));
    }
    CurrentTest->AddMultiVariationObject(name, variationType, states, int(states.size()), 1);
}

void AddDefaultVariation(int type)
{
    Q_UNUSED(type);
    CurrentTest->Remove(QStringLiteral("Variation"));
    CurrentTest->AddMultiVariationObject(QStringLiteral("Variation"), QStringLiteral("STATE"),
                                         {StateList(QStringLiteral("0"), QStringLiteral("%"))}, 1, 1);
}
