#include "platform/automation/Automation.h"

#include "common/NumberText.h"
#include "common/VbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMetaMethod>
#include <QMetaProperty>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace automation {
namespace {

using Factory = QObject* (*)(const char*);

QStringList ServerFolders()
{
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("VANTOR_SERVER_PATH");
    for (const QString& folder : fromEnvironment.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder);
    folders.append(QCoreApplication::applicationDirPath());
    return folders;
}

// Loads a server library once and keeps it loaded for the life of the
// process: objects it created may live anywhere, so it is never unloaded.
// A server that cannot be found is not remembered, so it may be installed
// later.
Factory FactoryOf(const QString& server)
{
    static QHash<QString, Factory> loaded;
    const QString key = server.toLower();
    if (const auto found = loaded.constFind(key); found != loaded.constEnd())
        return found.value();

    const QString fileName = QStringLiteral("lib") + server + QStringLiteral(".so");
    for (const QString& folder : ServerFolders()) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        auto* library = new QLibrary(path); // deliberately never deleted nor unloaded
        const auto factory = reinterpret_cast<Factory>(library->resolve("AutomationCreateObject"));
        if (!factory) {
            delete library;
            continue;
        }
        loaded.insert(key, factory);
        return factory;
    }
    return nullptr;
}

QString DescribeCreateFailure(const QString& progId)
{
    return QStringLiteral("ActiveX component can't create object: ") + progId;
}

// The number an argument stands for: a number as it is, a text through the
// strict number-text conversion (not a number: error 13). Nullopt for
// anything else, which takes Qt's own conversion.
std::optional<double> NumberOf(const QVariant& value)
{
    if (numtext::IsNumberValue(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString)
        return numtext::ToDouble(value.toString());
    return std::nullopt;
}

// A whole-number parameter: rounded half to even, and a value outside the
// type is an overflow (error 6) rather than a number wrapped into range.
template <typename Whole>
QVariant WholeNumberArgument(double number)
{
    const double rounded = numtext::RoundHalfEven(number);
    if (std::isnan(rounded) || rounded < static_cast<double>(std::numeric_limits<Whole>::min())
        || rounded >= std::ldexp(1.0, std::numeric_limits<Whole>::digits))
        throw VbError(6);
    return QVariant::fromValue(static_cast<Whole>(rounded));
}

// Numbers and truth values reach text, whole-number and floating parameters
// as the number-text module converts them (15 significant digits, "True",
// half-to-even rounding, overflow checked); other pairs take Qt's conversion.
std::optional<QVariant> ConvertNumber(const QVariant& value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString:
        if (numtext::IsNumberValue(value) || value.typeId() == QMetaType::Bool)
            return QVariant(numtext::ValueText(value));
        return std::nullopt;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        break;
    default:
        return std::nullopt;
    }
    const std::optional<double> number = NumberOf(value);
    if (!number)
        return std::nullopt;
    switch (type.id()) {
    case QMetaType::Short:
        return WholeNumberArgument<qint16>(*number);
    case QMetaType::UShort:
        return WholeNumberArgument<quint16>(*number);
    case QMetaType::Int:
        return WholeNumberArgument<int>(*number);
    case QMetaType::UInt:
        return WholeNumberArgument<uint>(*number);
    case QMetaType::Long:
        return WholeNumberArgument<long>(*number);
    case QMetaType::LongLong:
        return WholeNumberArgument<qlonglong>(*number);
    case QMetaType::Float:
        if (std::isfinite(*number) && std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max()))
            throw VbError(6);
        return QVariant(static_cast<float>(*number));
    default:
        return QVariant(*number);
    }
}

QVariant ConvertTo(const QVariant& value, QMetaType type)
{
    if (!type.isValid())
        throw VbError(13); // a parameter type that automation cannot pass
    if (type.id() == QMetaType::QVariant)
        return value;
    if (!value.isValid() || value.isNull())
        // An empty argument is the type's empty value (0, "", false).
        return QVariant(type);
    if (value.metaType() == type)
        return value;
    if (std::optional<QVariant> number = ConvertNumber(value, type))
        return *number;
    QVariant converted = value;
    if (!converted.convert(type))
        throw VbError(13);
    return converted;
}

// QObject's own members (objectName, deleteLater, ...) are not automation
// members.
int SearchProperty(const QMetaObject* meta, const QString& name)
{
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IsCallable(const QMetaMethod& method)
{
    return method.access() == QMetaMethod::Public
        && (method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot);
}

// The method of that name taking `count` arguments; -1 when there is none,
// -2 when the name exists with other counts only.
int SearchMethod(const QMetaObject* meta, const QString& name, qsizetype count)
{
    bool nameSeen = false;
    const int first = QObject::staticMetaObject.methodCount();
    for (int i = meta->methodCount() - 1; i >= first; --i) { // most derived first
        const QMetaMethod method = meta->method(i);
        if (!IsCallable(method))
            continue;
        if (QString::fromLatin1(method.name()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        nameSeen = true;
        if (method.parameterCount() == count)
            return i;
    }
    return nameSeen ? -2 : -1;
}

bool IsReferenceParameter(const QMetaMethod& method, int index)
{
    return method.parameterTypeName(index).endsWith('&');
}

// The parameter's value type. moc records no meta-type for a reference
// parameter (T&), so it is found by the name without the "&".
QMetaType ParameterType(const QMetaMethod& method, int index)
{
    const QMetaType type = method.parameterMetaType(index);
    if (type.isValid() || !IsReferenceParameter(method, index))
        return type;
    return QMetaType::fromName(method.parameterTypeName(index).chopped(1));
}

// A member as a call finds it by its name. A driver is called by name many
// times a second while a test runs (a poll of an instrument is a handful of
// such calls), and the search compares the name with every method of the
// class: each class's members are searched once per name and argument count
// and kept. The classes' descriptions are static and their libraries are
// never unloaded (see FactoryOf), so what was found stays true.
struct MemberKey {
    const QMetaObject* meta = nullptr;
    QString name;
    // The number of arguments of a method; -1 for a property.
    qsizetype count = -1;

    bool operator==(const MemberKey&) const = default;
};

struct MemberKeyHash {
    size_t operator()(const MemberKey& key) const { return qHashMulti(0, key.meta, key.name, key.count); }
};

struct FoundMember {
    // The property's or method's index; -1 when there is none, -2 for a
    // method name that exists with other counts only.
    int index = -1;
    // A method's parameter types (ParameterType), and which are references.
    QList<QMetaType> types;
    QList<bool> byReference;
};

// Each thread keeps its own: the searches need no lock. The members stay
// where they were entered (a node each), so a call that runs further calls
// by name keeps the member it holds.
const FoundMember& Found(const MemberKey& key)
{
    thread_local std::unordered_map<MemberKey, FoundMember, MemberKeyHash> found;
    if (const auto known = found.find(key); known != found.end())
        return known->second;
    FoundMember member;
    if (key.count < 0) {
        member.index = SearchProperty(key.meta, key.name);
    } else {
        member.index = SearchMethod(key.meta, key.name, key.count);
        if (member.index >= 0) {
            const QMetaMethod method = key.meta->method(member.index);
            for (int i = 0; i < method.parameterCount(); ++i) {
                member.types.append(ParameterType(method, i));
                member.byReference.append(IsReferenceParameter(method, i));
            }
        }
    }
    return found.emplace(key, std::move(member)).first->second;
}

int FindProperty(const QMetaObject* meta, const QString& name)
{
    return Found({meta, name, -1}).index;
}

// Calls the method directly on this thread. The arguments live in
// `storage`, so a parameter taken by reference writes into it.
QVariant Invoke(QObject* object, const QMetaMethod& method, const FoundMember& member, const QVariantList& args,
               QVariantList& storage)
{
    const int count = method.parameterCount();
    storage.clear();
    storage.reserve(count);
    for (int i = 0; i < count; ++i)
        storage.append(ConvertTo(args.at(i), member.types.at(i)));

    std::vector<void*> argv(static_cast<size_t>(count) + 1, nullptr);
    QVariant result;
    const QMetaType returnType = method.returnMetaType();
    if (returnType.id() == QMetaType::QVariant) {
        argv[0] = &result;
    } else if (returnType.isValid() && returnType.id() != QMetaType::Void) {
        result = QVariant(returnType);
        argv[0] = result.data();
    }
    for (int i = 0; i < count; ++i) {
        QVariant& slot = storage[i];
        argv[static_cast<size_t>(i) + 1] =
            member.types.at(i).id() == QMetaType::QVariant ? static_cast<void*>(&slot) : slot.data();
    }
    // A direct meta-call: exceptions (VbError) thrown by the member pass
    // through to our caller.
    QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, method.methodIndex(), argv.data());
    return result;
}

QVariant Call(QObject* object, const QString& member, CallType type, const QVariantList& args,
              QVariantList* writeBack)
{
    if (!object)
        throw VbError(91);
    const QMetaObject* meta = object->metaObject();

    if (type != CallType::Method) {
        const int propertyIndex = FindProperty(meta, member);
        if (propertyIndex >= 0) {
            const QMetaProperty property = meta->property(propertyIndex);
            if (type == CallType::Get && args.isEmpty()) {
                if (!property.isReadable())
                    throw VbError(438);
                return property.read(object);
            }
            if (type == CallType::Let) {
                if (args.size() != 1)
                    throw VbError(450);
                if (!property.isWritable())
                    throw VbError(438);
                if (!property.write(object, ConvertTo(args.constFirst(), property.metaType())))
                    throw VbError(13);
                return QVariant();
            }
        }
        if (type == CallType::Let)
            throw VbError(438);
        // A get with arguments (an indexed property) is a method.
    }

    const FoundMember& found = Found({meta, member, args.size()});
    if (found.index == -1)
        throw VbError(438);
    if (found.index == -2)
        throw VbError(450);
    const QMetaMethod method = meta->method(found.index);
    QVariantList storage;
    const QVariant result = Invoke(object, method, found, args, storage);
    if (writeBack) {
        for (int i = 0; i < storage.size(); ++i)
            if (found.byReference.at(i))
                (*writeBack)[i] = storage.at(i);
    }
    return result;
}

} // namespace

std::shared_ptr<QObject> CreateObject(const QString& progId)
{
    const int dot = progId.indexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == progId.size() - 1)
        throw VbError(429, DescribeCreateFailure(progId));
    const QString server = progId.left(dot);
    const QString className = progId.mid(dot + 1);
    const Factory factory = FactoryOf(server);
    if (!factory)
        throw VbError(429, DescribeCreateFailure(progId));
    QObject* object = factory(className.toUtf8().constData());
    if (!object)
        throw VbError(429, DescribeCreateFailure(progId));
    // Everything runs on the one thread, so the last reference deletes the
    // object at once, unless one of its own members is still running.
    return std::shared_ptr<QObject>(object, &Release);
}

void Release(QObject* object)
{
    if (auto* deferred = dynamic_cast<DeferredRelease*>(object); deferred && deferred->DeferRelease())
        return;
    delete object;
}

QVariant CallByName(QObject* object, const QString& member, CallType type, const QVariantList& args)
{
    return Call(object, member, type, args, nullptr);
}

QVariant CallByName(QObject* object, const QString& member, CallType type, QVariantList& args)
{
    return Call(object, member, type, args, &args);
}

bool HasMember(QObject* object, const QString& member)
{
    if (!object)
        return false;
    const QMetaObject* meta = object->metaObject();
    if (FindProperty(meta, member) >= 0)
        return true;
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (IsCallable(method) && QString::fromLatin1(method.name()).compare(member, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace automation
