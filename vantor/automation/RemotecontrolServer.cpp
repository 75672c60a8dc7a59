#include "vantor/automation/RemotecontrolServer.h"

#include "vantor/forms/Pulse1.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/automation/RemotecontrolSnapshot.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/model/WorkTurn.h"
#include "vantor/engines/EngineDrivers.h"
#include "platform/ui/DueWhateverServes.h"
#include "platform/clock/Clock.h"

#include "common/VbError.h"
#include "platform/ui/NoOneToAnswer.h"
#include "vantor/base/Globals.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QSet>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <QTimer>
#include <exception>
#include <functional>
#include <unistd.h>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

const QString RemoteControlServiceName = QStringLiteral("Vantor.Remotecontrol");
const QString RemoteControlObjectPath = QStringLiteral("/Remotecontrol");

namespace {

// The run control asks for the automation object through its hook.
const bool applicationHooksSet = [] {
    ApplicationHooks().RemoteControlObjectExists = [] { return RemoteControlObject() != nullptr; };
    ApplicationHooks().StopLinesGoOut = [] { RemotecontrolSnapshot::Instance().Refresh(); };
    return true;
}();

const QString kInterface = QStringLiteral("Vantor.Remotecontrol");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kPeer = QStringLiteral("org.freedesktop.DBus.Peer");
const QString kErrorName = QStringLiteral("Vantor.Remotecontrol.Error");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kProgramCloses = QStringLiteral("the program closes");

// A call whose arguments do not fit the member.
struct ArgumentError {
    QString text;
};

// A call from a connection of another user.
struct AccessError {};

// The bus's question for the user a client's connection runs as.
QDBusMessage UserOfClientQuestion(const QString& client)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("GetConnectionUnixUser"));
    ask.setArguments({client});
    return ask;
}

// Whether the bus's answer to that question names the user running the
// program.
bool NamesTheProgramsUser(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toUInt() == ::getuid();
}

// The bench obeys only its own user: a session bus set up to let others in
// must not hand them the instruments. Asked of the bus once per client.
bool SameUser(const QString& client)
{
    return NamesTheProgramsUser(QDBusConnection::sessionBus().call(UserOfClientQuestion(client), QDBus::Block, 5000));
}

// The kinds of value the interface passes, with their bus types.
enum class Kind { None, Text, Index, Truth, Short };

const char* Signature(Kind kind)
{
    switch (kind) {
    case Kind::Text: return "s";
    case Kind::Index:
    case Kind::Short: return "n";
    case Kind::Truth: return "b";
    case Kind::None: break;
    }
    return "";
}

QVariant Unwrapped(const QVariant& value)
{
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

bool IsWholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString TextArgument(const QVariant& raw)
{
    const QVariant value = Unwrapped(raw);
    if (value.typeId() != QMetaType::QString)
        throw ArgumentError{QStringLiteral("a text (s) is expected")};
    return value.toString();
}

// Any whole number is taken; one that no 16-bit position can be reads as
// a position outside the list.
qint16 IndexArgument(const QVariant& raw)
{
    const QVariant value = Unwrapped(raw);
    if (!IsWholeNumber(value))
        throw ArgumentError{QStringLiteral("a whole number (n) is expected")};
    const qlonglong number = value.toLongLong();
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(std::numeric_limits<qint16>::max()))
        return 0;
    if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
        return 0;
    return static_cast<qint16>(number);
}

// A truth value, or any number: non-zero counts as True.
bool TruthArgument(const QVariant& raw)
{
    const QVariant value = Unwrapped(raw);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (IsWholeNumber(value))
        return value.toLongLong() != 0 || value.toULongLong() != 0;
    if (value.typeId() == QMetaType::Double)
        return value.toDouble() != 0.0;
    throw ArgumentError{QStringLiteral("a truth value (b) is expected")};
}

QVariant BusValue(Kind kind, const QVariant& value)
{
    switch (kind) {
    case Kind::Text: return value.toString();
    case Kind::Truth: return value.toBool();
    case Kind::Index:
    case Kind::Short: return QVariant::fromValue(static_cast<qint16>(value.toInt()));
    case Kind::None: break;
    }
    return QVariant();
}

using Arguments = QVariantList;
using Object = Remotecontrol;

struct Method {
    QString name;
    std::vector<Kind> in;
    Kind out;
    const char* dispatchId;
    std::function<QVariant(Object&, const Arguments&)> call;
};

struct Property {
    QString name;
    Kind type;
    const char* dispatchId;
    std::function<QVariant(Object&)> get;               // empty: write-only
    std::function<void(Object&, const QVariant&)> set; // empty: read-only
};

// The interface's members in the order of the class. Where a put and a get
// share a name the put comes first, so that a tool typing its arguments
// from the description types both of the put's.
const std::vector<Method>& Methods()
{
    static const std::vector<Method> methods = {
        {QStringLiteral("start"), {}, Kind::None, "0x60030010", [](Object& o, const Arguments&) { o.start(); return QVariant(); }},
        {QStringLiteral("Quit"), {}, Kind::None, "0x60030011", [](Object& o, const Arguments&) { o.Quit(); return QVariant(); }},
        {QStringLiteral("TestLoadFile"), {Kind::Text}, Kind::Truth, "0x60030012",
         [](Object& o, const Arguments& a) { return o.TestLoadFile(TextArgument(a[0])); }},
        {QStringLiteral("TestRun"), {}, Kind::None, "0x60030013", [](Object& o, const Arguments&) { return o.TestRun(); }},
        {QStringLiteral("TestPause"), {}, Kind::None, "0x60030014", [](Object& o, const Arguments&) { return o.TestPause(); }},
        {QStringLiteral("IsLoaded"), {}, Kind::Truth, "0x60030015", [](Object& o, const Arguments&) { return QVariant(o.IsLoaded()); }},
        {QStringLiteral("TestStop"), {}, Kind::None, "0x60030016", [](Object& o, const Arguments&) { return o.TestStop(); }},
        {QStringLiteral("TestStepByStep"), {}, Kind::None, "0x60030017", [](Object& o, const Arguments&) { return o.TestStepByStep(); }},
        {QStringLiteral("TestSingle"), {}, Kind::None, "0x60030018", [](Object& o, const Arguments&) { return o.TestSingle(); }},
        {QStringLiteral("TestPrintReport"), {Kind::Text}, Kind::Truth, "0x60030019",
         [](Object& o, const Arguments& a) { return o.TestPrintReport(TextArgument(a[0])); }},
        {QStringLiteral("TestPrintTestSetup"), {Kind::Text}, Kind::Truth, "0x6003001A",
         [](Object& o, const Arguments& a) { return o.TestPrintTestSetup(TextArgument(a[0])); }},
        {QStringLiteral("TestLoadReport"), {Kind::Text}, Kind::Truth, "0x6003001B",
         [](Object& o, const Arguments& a) { return o.TestLoadReport(TextArgument(a[0])); }},
        {QStringLiteral("ReportNumberHeaderParameters"), {}, Kind::Short, "0x6003001E",
         [](Object& o, const Arguments&) { return QVariant(o.ReportNumberHeaderParameters()); }},
        {QStringLiteral("ReportHeaderParameterValue"), {Kind::Index, Kind::Text}, Kind::None, "0x6803000C",
         [](Object& o, const Arguments& a) { o.ReportHeaderParameterValue(IndexArgument(a[0]), TextArgument(a[1])); return QVariant(); }},
        {QStringLiteral("ReportHeaderParameterValue"), {Kind::Index}, Kind::Text, "0x6803000C",
         [](Object& o, const Arguments& a) { return QVariant(o.ReportHeaderParameterValue(IndexArgument(a[0]))); }},
        {QStringLiteral("ReportHeaderParamererName"), {Kind::Index, Kind::Text}, Kind::None, "0x6803000B",
         [](Object& o, const Arguments& a) { o.ReportHeaderParamererName(IndexArgument(a[0]), TextArgument(a[1])); return QVariant(); }},
        {QStringLiteral("ReportHeaderParameterName"), {Kind::Index}, Kind::Text, "0x6803000A",
         [](Object& o, const Arguments& a) { return QVariant(o.ReportHeaderParameterName(IndexArgument(a[0]))); }},
        {QStringLiteral("ReportNumberFooterParameters"), {}, Kind::Short, "0x6003001F",
         [](Object& o, const Arguments&) { return QVariant(o.ReportNumberFooterParameters()); }},
        {QStringLiteral("ReportFooterParameterValue"), {Kind::Index, Kind::Text}, Kind::None, "0x68030009",
         [](Object& o, const Arguments& a) { o.ReportFooterParameterValue(IndexArgument(a[0]), TextArgument(a[1])); return QVariant(); }},
        {QStringLiteral("ReportFooterParameterValue"), {Kind::Index}, Kind::Text, "0x68030009",
         [](Object& o, const Arguments& a) { return QVariant(o.ReportFooterParameterValue(IndexArgument(a[0]))); }},
        {QStringLiteral("ReportFooterParamererName"), {Kind::Index, Kind::Text}, Kind::None, "0x68030008",
         [](Object& o, const Arguments& a) { o.ReportFooterParamererName(IndexArgument(a[0]), TextArgument(a[1])); return QVariant(); }},
        {QStringLiteral("ReportFooterParameterName"), {Kind::Index}, Kind::Text, "0x68030007",
         [](Object& o, const Arguments& a) { return QVariant(o.ReportFooterParameterName(IndexArgument(a[0]))); }},
    };
    return methods;
}

const std::vector<Property>& Properties()
{
    static const std::vector<Property> properties = {
        {QStringLiteral("ReportPrintAfterTest"), Kind::Truth, "0x6803000F",
         [](Object& o) { return QVariant(o.ReportPrintAfterTest()); },
         [](Object& o, const QVariant& v) { o.SetReportPrintAfterTest(TruthArgument(v)); }},
        {QStringLiteral("ReportSaveAfterTest"), Kind::Truth, "0x6803000E",
         [](Object& o) { return QVariant(o.ReportSaveAfterTest()); },
         [](Object& o, const QVariant& v) { o.SetReportSaveAfterTest(TruthArgument(v)); }},
        {QStringLiteral("ReportName"), Kind::Text, "0x6803000D", [](Object& o) { return QVariant(o.ReportName()); },
         [](Object& o, const QVariant& v) { o.SetReportName(TextArgument(v)); }},
        {QStringLiteral("TestComment"), Kind::Text, "0x68030006", [](Object& o) { return QVariant(o.TestComment()); },
         [](Object& o, const QVariant& v) { o.SetTestComment(TextArgument(v)); }},
        {QStringLiteral("TestEquipmentTested"), Kind::Text, "0x68030005", nullptr,
         [](Object& o, const QVariant& v) { o.TestEquipmentTested(TextArgument(v)); }},
        {QStringLiteral("TestDescription"), Kind::Text, "0x68030004", [](Object& o) { return QVariant(o.TestDescription()); },
         nullptr},
        {QStringLiteral("TestStatus"), Kind::Text, "0x68030003", [](Object& o) { return QVariant(o.TestStatus()); }, nullptr},
        {QStringLiteral("TestState"), Kind::Text, "0x68030002", [](Object& o) { return QVariant(o.TestState()); }, nullptr},
        {QStringLiteral("Maximized"), Kind::Truth, "0x68030001", [](Object& o) { return QVariant(o.Maximized()); },
         [](Object& o, const QVariant& v) { o.SetMaximized(TruthArgument(v)); }},
        {QStringLiteral("Minimized"), Kind::Truth, "0x68030000", nullptr,
         [](Object& o, const QVariant& v) { o.Minimized(TruthArgument(v)); }},
    };
    return properties;
}

const Property* FindProperty(const QString& name)
{
    for (const Property& property : Properties())
        if (property.name == name)
            return &property;
    return nullptr;
}

QString IntrospectionText()
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(kInterface);
    for (const Method& method : Methods()) {
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(method.name);
        const bool put = method.in.size() == 2;
        for (size_t i = 0; i < method.in.size(); ++i) {
            const QString name = method.in[i] == Kind::Index ? QStringLiteral("Index")
                : put                                         ? QStringLiteral("value")
                                                              : QStringLiteral("name");
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"in\"/>\n")
                       .arg(name, QLatin1String(Signature(method.in[i])));
        }
        if (method.out != Kind::None)
            xml += QStringLiteral("      <arg name=\"result\" type=\"%1\" direction=\"out\"/>\n")
                       .arg(QLatin1String(Signature(method.out)));
        xml += QStringLiteral("      <annotation name=\"Vantor.DispatchId\" value=\"%1\"/>\n")
                   .arg(QLatin1String(method.dispatchId));
        xml += QStringLiteral("    </method>\n");
    }
    for (const Property& property : Properties()) {
        const char* access = property.get && property.set ? "readwrite" : property.get ? "read" : "write";
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\">\n")
                   .arg(property.name, QLatin1String(Signature(property.type)), QLatin1String(access));
        xml += QStringLiteral("      <annotation name=\"Vantor.DispatchId\" value=\"%1\"/>\n")
                   .arg(QLatin1String(property.dispatchId));
        xml += QStringLiteral("    </property>\n");
    }
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

QString IntrospectionDocument()
{
    return QStringLiteral(
               "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
               "<node>\n"
               "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
               "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
               "  </interface>\n"
               "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
               "    <method name=\"Ping\"/>\n"
               "  </interface>\n"
               "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
               "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
               "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
               "    <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
               "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
               "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
               "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
               "  </interface>\n")
        + IntrospectionText() + QStringLiteral("</node>\n");
}

QString ErrorText(const VbError& error)
{
    const QString text = error.Description().isEmpty() ? VbErrorText(error.Number()) : error.Description();
    return QStringLiteral("Error %1: %2").arg(error.Number()).arg(text);
}

// The member a call names, with the property it reads or writes.
QString CalledName(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (message.interface() == kProperties && arguments.size() >= 2)
        return message.member() + QLatin1Char(' ') + Unwrapped(arguments[1]).toString();
    return message.member();
}

// A call's error answer. No one at the window may have seen what it says:
// the log has it too.
QDBusMessage ErrorAnswer(const QDBusMessage& message, const VbError& error)
{
    const QString text = ErrorText(error);
    qWarning("%s", qUtf8Printable(QStringLiteral("%1 answered: %2").arg(CalledName(message), text)));
    return message.createErrorReply(kErrorName, text);
}

// Until the start-up has ended only IsLoaded is served (and the bus's own
// questions): the window and the shared objects are not whole, and a box of
// the start-up may wait for the operator meanwhile.
void RefuseDuringStartUp(const QDBusMessage& message)
{
    if (ApplicationLoaded || message.interface() == kIntrospectable || message.interface() == kPeer)
        return;
    if (message.member() == QLatin1String("IsLoaded") && message.interface() != kProperties)
        return;
    const QString waiting = ui::WaitingBox();
    throw VbError(5, waiting.isEmpty()
                         ? QStringLiteral("The program has not finished its start-up.")
                         : QStringLiteral("The program has not finished its start-up: it waits for the answer to the box \"%1\".")
                               .arg(waiting));
}

// The error a call answers with when boxes were not shown for it: the
// member's own error keeps its number and comes first, and each box's text
// it does not hold already follows on a line of its own; a call that
// raised none answers error 5 with the boxes' texts.
VbError WithBoxesNotShown(const std::optional<VbError>& error, const QStringList& boxes)
{
    QString text;
    if (error)
        text = error->Description().isEmpty() ? VbErrorText(error->Number()) : error->Description();
    for (const QString& box : boxes)
        if (!text.contains(box))
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + box;
    return VbError(error ? error->Number() : 5, text);
}

// A call whose member has not returned yet: the program may end beneath
// it (a signal's close-down ends it from inside a run or a box), and the
// client is still owed its answer.
struct CallUnderWay {
    QDBusMessage message;
    QDBusConnection connection;
    bool answered = false;
};

std::vector<std::shared_ptr<CallUnderWay>>& CallsUnderWay()
{
    static std::vector<std::shared_ptr<CallUnderWay>> calls;
    return calls;
}

// A Quit whose close waits for the run it stopped: answered once that
// close has been made, or when the program ends.
std::vector<std::shared_ptr<CallUnderWay>>& QuitsWaiting()
{
    static std::vector<std::shared_ptr<CallUnderWay>> calls;
    return calls;
}

bool IsStartCall(const QDBusMessage& message)
{
    static const QStringList runMembers = {QStringLiteral("TestRun"), QStringLiteral("TestSingle"),
                                           QStringLiteral("TestStepByStep")};
    return runMembers.contains(message.member());
}

// Whether the call starts work: a run, a load, a printout, a setting of the
// test or of the record.
bool StartsWork(const QDBusMessage& message)
{
    static const QStringList workMembers = {
        QStringLiteral("TestLoadFile"),       QStringLiteral("TestPrintReport"),
        QStringLiteral("TestPrintTestSetup"), QStringLiteral("TestLoadReport")};
    static const QStringList settings = {
        QStringLiteral("ReportHeaderParameterValue"), QStringLiteral("ReportHeaderParamererName"),
        QStringLiteral("ReportFooterParameterValue"), QStringLiteral("ReportFooterParamererName")};
    static const QStringList setProperties = {QStringLiteral("TestComment"), QStringLiteral("TestEquipmentTested")};
    const QVariantList arguments = message.arguments();
    if (message.interface() == kProperties)
        return message.member() == QLatin1String("Set") && arguments.size() == 3
               && setProperties.contains(Unwrapped(arguments[1]).toString());
    return IsStartCall(message) || workMembers.contains(message.member())
           || (settings.contains(message.member()) && arguments.size() == 2);
}

// What a call the end of the program cut short is told: a run's call how
// its run ended, any other that the program ended first.
QDBusMessage CutShortAnswer(const QDBusMessage& message)
{
    QString reason = IsStartCall(message) ? AbortedRunReason() : QString();
    if (reason.isEmpty())
        reason = QStringLiteral("The program was closed before %1 ended.").arg(CalledName(message));
    return ErrorAnswer(message, VbError(5, reason));
}

// A call whose work will not start, and why: a property's setting names
// the property.
QDBusMessage NotStartedAnswer(const QDBusMessage& message, const QString& why)
{
    const QVariantList arguments = message.arguments();
    if (message.interface() == kProperties && arguments.size() >= 2)
        return ErrorAnswer(message, VbError(5, QStringLiteral("%1 was not set: %2.")
                                                   .arg(Unwrapped(arguments[1]).toString(), why)));
    return ErrorAnswer(message, VbError(5, QStringLiteral("%1 was not started: %2.").arg(message.member(), why)));
}

VbError UnloadedByQuit()
{
    return VbError(91, QStringLiteral("The main window was unloaded by Quit"));
}

bool IsStopCall(const QDBusMessage& message)
{
    return message.member() == QLatin1String("TestStop")
        && (message.interface().isEmpty() || message.interface() == kInterface);
}

// The window's side of the server: it serves each call on the window's
// thread with the calling connection's own automation object.
class RemotecontrolServer : public QObject {
    Q_OBJECT

public:
    // Serves a call. One that starts work while other work waits on an
    // instrument is served once that work has returned, in the order the
    // calls came, and answered then; during a run it is served at once,
    // and refused as the run refuses it.
    void Serve(const QDBusMessage& message, const QDBusConnection& connection, const std::function<void()>& answered)
    {
        if (!StartsWork(message)) {
            ServeNow(message, connection, answered);
            return;
        }
        WorkTurn::Start(
            IsStartCall(message) ? WorkTurn::Kind::Run : WorkTurn::Kind::Other,
            [this, message, connection, answered] { ServeNow(message, connection, answered); },
            [message, connection, answered](const QString& why) {
                NotStarted(message, connection, why);
                answered();
            });
    }

    // A stop the bus's thread has told already that the run is stopped is
    // carried out in its turn all the same; its answer goes nowhere.
    void ServeAnswered(const QDBusMessage& message, const QDBusConnection& connection)
    {
        ServeNow(message, connection, [] {}, true);
    }

    // Answers a call and sends the answer, unless it was answered already;
    // `answered` runs once the values a client reads without the window are
    // those after the call.
    void ServeNow(const QDBusMessage& message, const QDBusConnection& connection, const std::function<void()>& answered,
                  bool answeredAlready = false)
    {
        const auto call = std::make_shared<CallUnderWay>(CallUnderWay{message, connection});
        call->answered = answeredAlready;
        CallsUnderWay().push_back(call);
        bool held = false;
        const auto returned = qScopeGuard([&call, &held] {
            if (!held)
                std::erase(CallsUnderWay(), call);
        });
        ui::CallWithoutOperator served;
        const std::unique_ptr<ui::DueWhateverServes> stopAnswer = AnswerTheStopInTime(call);
        const QDBusMessage reply = Answer(message, served);
        RemotecontrolSnapshot::Instance().Refresh();
        answered();
        // The end of the program, or the close-down Quit made, answered it
        // already; so did a stop whose lines outlasted its time.
        if (call->answered) {
            if (((stopAnswer && stopAnswer->Done()) || answeredAlready) && reply.type() == QDBusMessage::ErrorMessage)
                qWarning("%s", qUtf8Printable(QStringLiteral("%1, answered before its stop lines were done, ended: %2")
                                                  .arg(message.member(), reply.errorMessage())));
            LeaveTheBusAfterQuit();
            return;
        }
        // Only the Quit waits for its close: a call whose work the Quit
        // waited for (a load whose query served it) keeps its own answer.
        if (message.member() == QLatin1String("Quit") && reply.type() != QDBusMessage::ErrorMessage
            && QuitWaitsForTheRun()) {
            AnswerOnceClosed(call);
            return;
        }
        // A box the call showed the operator holds its answer until it
        // closes; the call is still under way meanwhile, so the end of the
        // program answers it if nothing else does.
        held = true;
        served.WhenShownClosed([this, call, reply] {
            std::erase(CallsUnderWay(), call);
            Send(call, reply);
        });
    }

    void ReleaseAll()
    {
        const auto objects = objects_;
        objects_.clear();
        RemotecontrolSnapshot::Instance().ForgetAll();
        for (const auto& object : objects)
            ForgetRemoteControlObject(object.get());
    }

public slots:
    void NameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
    {
        Q_UNUSED(oldOwner);
        if (!newOwner.isEmpty())
            return;
        const auto found = objects_.find(name);
        if (found == objects_.end())
            return;
        const std::shared_ptr<Remotecontrol> object = found.value();
        objects_.erase(found);
        RemotecontrolSnapshot::Instance().Forget(name);
        // A call of this client still running keeps the object alive, but
        // it no longer counts as a client's object.
        ForgetRemoteControlObject(object.get());
    }

private:
    // A call whose work will not start, and why.
    static void NotStarted(const QDBusMessage& message, const QDBusConnection& connection, const QString& why)
    {
        QDBusConnection(connection).send(NotStartedAnswer(message, why));
    }

    void Send(const std::shared_ptr<CallUnderWay>& call, const QDBusMessage& reply)
    {
        if (call->answered)
            return;
        call->answered = true;
        if (!call->message.isReplyRequired() && reply.type() != QDBusMessage::ErrorMessage)
            return;
        QDBusConnection(call->connection).send(reply);
        LeaveTheBusAfterQuit();
    }

    // A stop's caller hears that the run is stopped once its stop lines are
    // done, or once the time a stop is answered within has passed while
    // their confirmations, read-backs and resends wait for an instrument:
    // those waits serve no events, but do what is due in them, and go on
    // after the answer. What comes of them is the log's and the run's
    // record's.
    std::unique_ptr<ui::DueWhateverServes> AnswerTheStopInTime(const std::shared_ptr<CallUnderWay>& call)
    {
        if (!IsStopCall(call->message))
            return nullptr;
        return std::make_unique<ui::DueWhateverServes>(enginedrivers::StopAnsweredWithinMs(), [this, call] {
            if (call->answered)
                return;
            qWarning("%s", qUtf8Printable(QStringLiteral("%1 answered: the run is stopped; its "
                                                         "stop lines still wait for the instruments")
                                              .arg(call->message.member())));
            RemotecontrolSnapshot::Instance().Refresh();
            Send(call, call->message.createReply());
        });
    }

    // Quit has unloaded the window: the program leaves the bus, unless a
    // server registered since (no Quit called on it) is on it by then.
    void LeaveTheBusAfterQuit()
    {
        if (RemoteControlQuitCalled() && (!Pulse1 || !Pulse1->isVisible()))
            QTimer::singleShot(0, this, [] {
                if (RemoteControlQuitCalled())
                    UnregisterRemoteControlServer();
            });
    }

    // The Quit is answered once the close it made, which waits for the run
    // it stopped, has closed the window or left it open; a client must not
    // hear that the program closed while it stays open.
    void AnswerOnceClosed(const std::shared_ptr<CallUnderWay>& call)
    {
        QuitsWaiting().push_back(call);
        WhenTheCloseAfterTheRunEnds([this, call] {
            std::erase(QuitsWaiting(), call);
            if (call->answered) {
                LeaveTheBusAfterQuit();
                return;
            }
            call->answered = true;
            const std::optional<VbError> failure = QuitFailure();
            if (!failure && !call->message.isReplyRequired())
                return;
            call->connection.send(failure ? ErrorAnswer(call->message, *failure)
                                          : call->message.createReply());
            RemotecontrolSnapshot::Instance().Refresh();
            LeaveTheBusAfterQuit();
        });
    }

    std::shared_ptr<Remotecontrol> ObjectFor(const QString& client)
    {
        if (const auto found = objects_.constFind(client); found != objects_.constEnd())
            return found.value();
        if (!SameUser(client))
            throw AccessError{};
        auto object = std::make_shared<Remotecontrol>();
        objects_.insert(client, object);
        RemotecontrolSnapshot::Instance().Admit(client);
        return object;
    }

    // No one sits at the window for a client: what a box of its call would
    // have told an operator is the call's answer instead.
    QDBusMessage Answer(const QDBusMessage& message, const ui::CallWithoutOperator& call)
    {
        try {
            const QDBusMessage reply = Reply(message);
            if (!call.NotShown().isEmpty() && reply.type() != QDBusMessage::ErrorMessage)
                return ErrorAnswer(message, WithBoxesNotShown(std::nullopt, call.NotShown()));
            return reply;
        } catch (const VbError& error) {
            return ErrorAnswer(message, WithBoxesNotShown(error, call.NotShown()));
        } catch (const ArgumentError& error) {
            return message.createErrorReply(kInvalidArgs, error.text);
        } catch (const AccessError&) {
            return message.createErrorReply(QDBusError::AccessDenied,
                                            QStringLiteral("Only the user running the program may drive it"));
        } catch (const std::exception& error) {
            // Nothing may leave through the bus library's event handling.
            return message.createErrorReply(QDBusError::Failed, QString::fromLocal8Bit(error.what()));
        }
    }

    QDBusMessage Reply(const QDBusMessage& message)
    {
        if (RemoteControlQuitCalled())
            throw UnloadedByQuit();
        RefuseDuringStartUp(message);
        if (message.interface() == kProperties)
            return PropertyCall(message);
        if (message.interface() == kIntrospectable && message.member() == QLatin1String("Introspect"))
            return message.createReply(IntrospectionDocument());
        if (message.interface() == kPeer && message.member() == QLatin1String("Ping"))
            return message.createReply();
        if (!message.interface().isEmpty() && message.interface() != kInterface)
            return message.createErrorReply(QDBusError::UnknownInterface,
                                            QStringLiteral("No interface ") + message.interface());
        return MethodCall(message);
    }

    QDBusMessage MethodCall(const QDBusMessage& message)
    {
        const QVariantList arguments = message.arguments();
        bool nameKnown = false;
        for (const Method& method : Methods()) {
            if (method.name != message.member())
                continue;
            nameKnown = true;
            if (method.in.size() != static_cast<size_t>(arguments.size()))
                continue;
            const std::shared_ptr<Remotecontrol> object = ObjectFor(message.service());
            const QVariant result = method.call(*object, arguments);
            if (method.out == Kind::None)
                return message.createReply();
            return message.createReply(BusValue(method.out, result));
        }
        if (nameKnown)
            throw ArgumentError{QStringLiteral("Wrong number of arguments for ") + message.member()};
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method ") + message.member());
    }

    QDBusMessage PropertyCall(const QDBusMessage& message)
    {
        const QVariantList arguments = message.arguments();
        const QString member = message.member();
        if (arguments.isEmpty() || TextArgument(arguments[0]) != kInterface)
            throw ArgumentError{QStringLiteral("No such interface")};
        if (member == QLatin1String("GetAll") && arguments.size() == 1) {
            const std::shared_ptr<Remotecontrol> object = ObjectFor(message.service());
            QVariantMap values;
            for (const Property& property : Properties())
                if (property.get)
                    values.insert(property.name, BusValue(property.type, property.get(*object)));
            return message.createReply(QVariant(values));
        }
        if ((member == QLatin1String("Get") && arguments.size() == 2)
            || (member == QLatin1String("Set") && arguments.size() == 3)) {
            const Property* property = FindProperty(TextArgument(arguments[1]));
            if (!property)
                return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                QStringLiteral("No property ") + arguments[1].toString());
            const std::shared_ptr<Remotecontrol> object = ObjectFor(message.service());
            if (member == QLatin1String("Get")) {
                if (!property->get)
                    throw ArgumentError{property->name + QStringLiteral(" can only be written")};
                return message.createReply(
                    QVariant::fromValue(QDBusVariant(BusValue(property->type, property->get(*object)))));
            }
            if (!property->set)
                return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                                property->name + QStringLiteral(" can only be read"));
            property->set(*object, arguments[2]);
            return message.createReply();
        }
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method ") + member);
    }

    QHash<QString, std::shared_ptr<Remotecontrol>> objects_;
};

// The server lives as long as the process: a call may still be running on
// it when the program leaves the bus.
RemotecontrolServer& Server()
{
    static auto* server = new RemotecontrolServer;
    return *server;
}

// The object on the bus. It lives on the bus library's own thread, which
// also answers a Peer.Ping, and hands each call to the window's thread in
// the order they came. A call whose answer is known without the window is
// answered here once the window has served no event for a while (kBusyMs):
// at once if it comes while the window is busy, at the end of that while if
// it came just before. Known are the reads of the state that a lab's
// monitor polls (TestState, IsLoaded), from the window's last look
// (RemotecontrolSnapshot); a stop while the run is stopped already and its
// stop lines wait on an instrument, which the window still carries out in
// its turn; and every call after a Quit, told what the window would tell it.
// A responsive window answers every call itself, so a read that follows a
// change on the window's thread sees it. Before a Quit, a call of a client
// that is not let in yet, or whose earlier call is still waiting for the
// window, waits its turn.
class RemotecontrolFront : public QDBusVirtualObject {
public:
    QString introspect(const QString& path) const override
    {
        Q_UNUSED(path);
        return IntrospectionText();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString client = message.service();
        {
            const QMutexLocker lock(&mutex_);
            if (const Known known = !waiting_.contains(client) && WindowBusy() ? KnownWithoutTheWindow(message)
                                                                                 : Known::Nothing;
                known != Known::Nothing) {
                SendHere(message, connection, KnownAnswer(known, message));
                if (WindowServesIt(known))
                    HandToTheWindow(message, connection, std::make_shared<std::atomic<int>>(kAnsweredHereServed));
                return true;
            }
            ++waiting_[client];
        }
        auto call = std::make_shared<std::atomic<int>>(kWaiting);
        HandToTheWindow(message, connection, call);
        AnswerIfTheWindowStaysBusy(message, connection, call);
        return true;
    }

private:
    // A call handed to the window: still waiting, served by the window,
    // answered here, or answered here and still carried out by the window.
    static constexpr int kWaiting = 0;
    static constexpr int kServed = 1;
    static constexpr int kAnsweredHere = 2;
    static constexpr int kAnsweredHereServed = 3;
    static constexpr qint64 kBusyMs = 200;

    // What a call is told without the window, if anything. The client is
    // told a stop of a stopped run that the run is stopped, as it is; the
    // window still carries that stop out when the stop lines let it, as it
    // would have (the run's boxes taken down, queued runs dropped).
    enum class Known { Nothing, StateRead, StopOfAStoppedRun, AfterQuit };
    static bool WindowServesIt(Known known) { return known == Known::StopOfAStoppedRun; }

    static bool WindowBusy() { return RemotecontrolSnapshot::Instance().MillisecondsSinceLastPass() >= kBusyMs; }

    void HandToTheWindow(const QDBusMessage& message, const QDBusConnection& connection,
                         const std::shared_ptr<std::atomic<int>>& call)
    {
        QMetaObject::invokeMethod(
            &Server(),
            [this, message, connection, call] {
                const QString client = message.service();
                switch (call->exchange(kServed)) {
                case kWaiting:
                    Server().Serve(message, connection, [this, client] { Served(client); });
                    break;
                case kAnsweredHereServed:
                    Server().ServeAnswered(message, connection);
                    break;
                default:
                    break;
                }
            },
            Qt::QueuedConnection);
    }

    void AnswerIfTheWindowStaysBusy(const QDBusMessage& message, const QDBusConnection& connection,
                                    const std::shared_ptr<std::atomic<int>>& call)
    {
        const qint64 since = RemotecontrolSnapshot::Instance().MillisecondsSinceLastPass();
        QTimer::singleShot(std::max<qint64>(1, kBusyMs - since), this, [this, message, connection, call] {
            const QString client = message.service();
            QMutexLocker lock(&mutex_);
            if (call->load() != kWaiting) {
                runByTheUser_.remove(client);
                return;
            }
            // Only the client's oldest call may be answered, and only by one.
            const bool itsTurn = WindowBusy() && waiting_.value(client) == 1;
            const Known known = itsTurn ? KnownWithoutTheWindow(message) : Known::Nothing;
            if (known == Known::Nothing) {
                const bool ask = itsTurn && StopOfAClientNotLetIn(message);
                AnswerIfTheWindowStaysBusy(message, connection, call);
                lock.unlock();
                if (ask)
                    AskWhetherRunByTheUser(client, connection);
                return;
            }
            int expected = kWaiting;
            if (!call->compare_exchange_strong(expected, WindowServesIt(known) ? kAnsweredHereServed : kAnsweredHere))
                return;
            waiting_.remove(client);
            runByTheUser_.remove(client);
            SendHere(message, connection, KnownAnswer(known, message));
        });
    }

    // A stop of a stopped run from a client the window has not let in yet
    // (a script whose first call it is): told so once the bus says the
    // program's user runs it, as the window would let it in.
    bool StopOfAClientNotLetIn(const QDBusMessage& message) const
    {
        const RemotecontrolSnapshot& snapshot = RemotecontrolSnapshot::Instance();
        const QString client = message.service();
        return IsStopCall(message) && snapshot.StopUnderWay() && !snapshot.Admitted(client)
            && !runByTheUser_.contains(client) && !askingUser_.contains(client);
    }

    void AskWhetherRunByTheUser(const QString& client, const QDBusConnection& connection)
    {
        {
            const QMutexLocker lock(&mutex_);
            if (askingUser_.contains(client))
                return;
            askingUser_.insert(client);
        }
        auto* watcher = new QDBusPendingCallWatcher(
            QDBusConnection(connection).asyncCall(UserOfClientQuestion(client), 5000), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, client, watcher] {
            watcher->deleteLater();
            const bool theUser = NamesTheProgramsUser(watcher->reply());
            const QMutexLocker lock(&mutex_);
            askingUser_.remove(client);
            if (theUser)
                runByTheUser_.insert(client);
        });
    }

    void Served(const QString& client)
    {
        const QMutexLocker lock(&mutex_);
        if (const auto found = waiting_.find(client); found != waiting_.end() && --found.value() <= 0)
            waiting_.erase(found);
    }

    static bool IsStateRead(const QDBusMessage& message)
    {
        const QVariantList arguments = message.arguments();
        if (message.interface() == kProperties)
            return message.member() == QLatin1String("Get") && arguments.size() == 2
                   && Unwrapped(arguments[0]) == QVariant(kInterface)
                   && Unwrapped(arguments[1]) == QVariant(QStringLiteral("TestState"));
        return (message.interface() == kInterface || message.interface().isEmpty())
               && message.member() == QLatin1String("IsLoaded") && arguments.isEmpty();
    }

    static void SendHere(const QDBusMessage& message, const QDBusConnection& connection, const QDBusMessage& reply)
    {
        if (message.isReplyRequired() || reply.type() == QDBusMessage::ErrorMessage)
            QDBusConnection(connection).send(reply);
    }

    Known KnownWithoutTheWindow(const QDBusMessage& message) const
    {
        const RemotecontrolSnapshot& snapshot = RemotecontrolSnapshot::Instance();
        if (snapshot.QuitCalled())
            return Known::AfterQuit;
        const bool admitted = snapshot.Admitted(message.service());
        if (IsStopCall(message) && snapshot.StopUnderWay())
            return admitted || runByTheUser_.contains(message.service()) ? Known::StopOfAStoppedRun : Known::Nothing;
        if (!admitted)
            return Known::Nothing;
        if (!IsStateRead(message))
            return Known::Nothing;
        // Before the start-up has ended there is no run state to read: the
        // window answers the read as every other call then, naming the box
        // the start-up waits on.
        if (message.interface() == kProperties && !snapshot.Loaded())
            return Known::Nothing;
        return Known::StateRead;
    }

    static QDBusMessage KnownAnswer(Known known, const QDBusMessage& message)
    {
        const RemotecontrolSnapshot& snapshot = RemotecontrolSnapshot::Instance();
        switch (known) {
        case Known::AfterQuit:
            // After a Quit the window serves no call: it refuses what would
            // start work while it closes, and every other call.
            return StartsWork(message) && snapshot.ProgramCloses() ? NotStartedAnswer(message, kProgramCloses)
                                                                   : ErrorAnswer(message, UnloadedByQuit());
        case Known::StopOfAStoppedRun:
            qWarning("%s", qUtf8Printable(QStringLiteral("%1 answered: the run is stopped already; its stop lines "
                                                         "still wait for the instruments")
                                              .arg(message.member())));
            return message.createReply();
        case Known::StateRead:
            return message.createReply(message.interface() == kProperties
                                           ? QVariant::fromValue(QDBusVariant(QString::number(snapshot.RunState())))
                                           : QVariant(snapshot.Loaded()));
        case Known::Nothing:
            break;
        }
        return message.createErrorReply(QDBusError::InternalError, QStringLiteral("No answer"));
    }

    QMutex mutex_;
    // Clients not let in yet whose stop waits: those the bus said the
    // program's user runs, and those it is being asked about.
    QSet<QString> runByTheUser_;
    QSet<QString> askingUser_;
    // Calls handed to the window's thread and not answered yet, by client.
    QHash<QString, int> waiting_;
};

RemotecontrolFront& Front()
{
    static auto* front = [] {
        auto* made = new RemotecontrolFront;
        // The bus library serves its connections on a thread of its own;
        // an object that lives there is called by it directly.
        if (QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface())
            made->moveToThread(bus->thread());
        return made;
    }();
    return *front;
}

bool registered = false;
bool watchingOwners = false;

} // namespace

bool RegisterRemoteControlServer()
{
    UnregisterRemoteControlServer();
    ResetRemoteControlQuit();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!watchingOwners)
        watchingOwners = bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
                                     &Server(), SLOT(NameOwnerChanged(QString, QString, QString)));
    RemotecontrolSnapshot::Instance().FollowTheWindow();
    if (!bus.registerVirtualObject(RemoteControlObjectPath, &Front()))
        return false;
    if (!bus.registerService(RemoteControlServiceName)) {
        bus.unregisterObject(RemoteControlObjectPath);
        return false;
    }
    registered = true;
    if (ApplicationLoaded)
        ServeTheLoadedWindow();
    return true;
}

void ServeTheLoadedWindow()
{
    if (Pulse1)
        SkipOnError([] { LoadOleServerTimer(); });
    RemotecontrolSnapshot::Instance().Refresh();
}

void UnregisterRemoteControlServer()
{
    if (!registered)
        return;
    registered = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(RemoteControlServiceName);
    bus.unregisterObject(RemoteControlObjectPath);
    Server().ReleaseAll();
}

bool RemoteControlServerRegistered()
{
    return registered;
}

void AnswerEndedStartCalls()
{
    const std::optional<EndedStart> ended = EndedClientStart();
    if (!ended)
        return;
    for (const auto& call : CallsUnderWay()) {
        if (call->answered || !IsStartCall(call->message))
            continue;
        call->answered = true;
        if (ended->error)
            call->connection.send(ErrorAnswer(call->message, *ended->error));
        else if (call->message.isReplyRequired())
            call->connection.send(call->message.createReply());
    }
}

void AnswerQuitCalls()
{
    std::vector<std::shared_ptr<CallUnderWay>> quits = std::exchange(QuitsWaiting(), {});
    for (const auto& call : CallsUnderWay())
        if (call->message.member() == QLatin1String("Quit"))
            quits.push_back(call);
    for (const auto& call : quits) {
        if (call->answered)
            continue;
        call->answered = true;
        if (call->message.isReplyRequired())
            call->connection.send(call->message.createReply());
    }
    RemotecontrolSnapshot::Instance().Refresh();
}

void DeliverRemoteControlAnswers()
{
    // Calls whose work waited for its turn: it never comes.
    WorkTurn::DropQueued(QStringLiteral("the program was closed first"));
    // Calls whose members the end of the program cuts short, the newest
    // first: each is answered once.
    const auto calls = CallsUnderWay();
    bool sent = false;
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        if ((*call)->answered)
            continue;
        (*call)->answered = true;
        if ((*call)->message.isReplyRequired())
            sent = (*call)->connection.send(CutShortAnswer((*call)->message)) || sent;
    }
    // A Quit that waited for its close: the program ends as it asked.
    for (const auto& call : std::exchange(QuitsWaiting(), {})) {
        if (call->answered)
            continue;
        call->answered = true;
        if (call->message.isReplyRequired())
            sent = call->connection.send(call->message.createReply()) || sent;
    }
    if (!registered && !sent)
        return;
    // An answer is only handed to the bus library's thread when its member
    // returns; the bus keeps a connection's messages in order, so once it
    // has answered this ping every answer sent before it has left.
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QDBusConnection::sessionBus().call(ping, QDBus::Block, 1000);
}

#include "RemotecontrolServer.moc"
