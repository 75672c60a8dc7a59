/*
 * Exercises late-bound automation: creating an object from a "Server.Class" name, then reading,
 * writing and calling its members by text. Most tests take a fresh Counter from the TestServer
 * library through the fixture, while the lookup test uses small classes declared here whose member
 * names overlap. EventSink is connected to the Counter's signal to see when events are delivered.
 * Failures are compared by error number, mostly through ErrorOf.
 */
#include "platform/automation/Automation.h"

#include "common/VbError.h"
#include "tests/support/ErrorOf.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>

using automation::CallByName;
using automation::CallType;
using automation::CreateObject;

namespace {

// Run by ctest, the server path points at the build's bin folder; run by
// hand, the program's own folder is searched, which is the same folder.
class AutomationTest : public ::testing::Test {
protected:
    // Each call creates a new object, and the tests rely on its count starting at zero.
    std::shared_ptr<QObject> NewCounter() { return CreateObject(QStringLiteral("TestServer.Counter")); }
};

// Receives the counter's event and notes when it came.
class EventSink : public QObject {
    Q_OBJECT
public:
    // Must be set before the event is raised, because the handler calls back through it. The sink
    // does not own the object.
    QObject* source = nullptr;
    bool callRunning = false;
    bool arrivedDuringCall = false;
    // Starts at -1, a value no test here expects, so a handler that never ran cannot pass for one
    // that read a count.
    int countSeenInHandler = -1;
    QList<int> events;

public slots:
    void OnChanged(int count)
    {
        events.append(count);
        // Copies the flag at the moment of delivery; the test clears it as soon as the call
        // returns, so a late event would record false.
        arrivedDuringCall = callRunning;
        countSeenInHandler = CallByName(source, QStringLiteral("Count"), CallType::Get).toInt();
    }
};

// Two classes with members of the same names, found at other places in
// each: a call by name finds the member of the object's own class.
class LeftShape : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Size READ Size)
public:
    int Size() const { return 3; }
    Q_INVOKABLE QString Name(int number) const { return QStringLiteral("left %1").arg(number); }
};

// Size is the second property here but the first in LeftShape, and is text instead of a number. A
// position remembered from one class would therefore give a wrong result in the other.
class RightShape : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Colour READ Colour)
    Q_PROPERTY(QString Size READ Size)
public:
    QString Colour() const { return QStringLiteral("red"); }
    QString Size() const { return QStringLiteral("large"); }
    Q_INVOKABLE void Turn() {}
    Q_INVOKABLE QString Name(const QString& text) const { return QStringLiteral("right ") + text; }
    // Shares its name with the overload above, so the number of arguments has to decide between
    // them.
    Q_INVOKABLE QString Name(int first, int second) const
    {
        return QStringLiteral("right %1 %2").arg(first).arg(second);
    }
};

// A class that adds a member of the name its base has.
class WideLeftShape : public LeftShape {
    Q_OBJECT
public:
    // Not virtual, so it hides the base's Name instead of overriding it. Lookup has to prefer the
    // most derived class, while Size is still found in the base.
    Q_INVOKABLE QString Name(int number) const { return QStringLiteral("wide %1").arg(number); }
};

using testsupport::ErrorOf;

} // namespace

TEST_F(AutomationTest, CreatesAClassByItsProgIdFromTheServerLibrary)
{
    const auto counter = NewCounter();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->metaObject()->className(), QByteArray("Counter"));
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("Version"), CallType::Get).toString(),
              QStringLiteral("Counter 1.0"));
}

TEST_F(AutomationTest, FindsTheServerOnTheServerPathBeforeTheProgramFolder)
{
    // The variable belongs to the whole process, so its value is kept and put back for the tests
    // that follow.
    const QByteArray saved = qgetenv("VANTOR_SERVER_PATH");
    // A missing folder first, then the real one: the search goes on.
    qputenv("VANTOR_SERVER_PATH", ("/nonexistent/servers:" + QCoreApplication::applicationDirPath()).toUtf8());
    EXPECT_NE(NewCounter(), nullptr);
    qputenv("VANTOR_SERVER_PATH", saved);
}

TEST_F(AutomationTest, UnknownServerOrClassOrMalformedNameRaises429)
{
    // Besides an unknown server and an unknown class, the list holds a name without a dot, one
    // with nothing after the dot, one with nothing before it, and an empty one. All give the same
    // error.
    for (const char* progId : {"NoSuchServer.Counter", "TestServer.NoSuchClass", "TestServer", "TestServer.", ".Counter", ""}) {
        SCOPED_TRACE(progId);
        EXPECT_EQ(ErrorOf([&] { CreateObject(QString::fromLatin1(progId)); }), 429);
    }
}

TEST_F(AutomationTest, PropertiesReadAndWriteByNameWithoutRegardToCase)
{
    const auto counter = NewCounter();
    CallByName(counter.get(), QStringLiteral("count"), CallType::Let, {41});
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("COUNT"), CallType::Get).toInt(), 41);
    // A text that is a number converts to the property's type.
    CallByName(counter.get(), QStringLiteral("Count"), CallType::Let, {QStringLiteral("7")});
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("Count"), CallType::Get).toInt(), 7);
    CallByName(counter.get(), QStringLiteral("Label"), CallType::Let, {QStringLiteral("abc")});
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("label"), CallType::Get).toString(), QStringLiteral("abc"));
}

TEST_F(AutomationTest, MethodsAreCalledWithConvertedArgumentsAndReturnTheirResult)
{
    const auto counter = NewCounter();
    // Add returns the running total, so the results build on each other: 5, then 5 + 3 = 8 from a
    // text argument, and still 8 after the empty argument counts as 0.
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("add"), CallType::Method, {5}).toInt(), 5);
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("Add"), CallType::Method, {QStringLiteral("3")}).toInt(), 8);
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("Describe"), CallType::Method, {QStringLiteral("v"), 2.5})
                  .toString(),
              QStringLiteral("v:2.5"));
    // An empty argument is the empty value of the parameter's type.
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("Add"), CallType::Method, {QVariant()}).toInt(), 8);
}

TEST_F(AutomationTest, InOutArgumentsAreWrittenBack)
{
    const auto counter = NewCounter();
    CallByName(counter.get(), QStringLiteral("Label"), CallType::Let, {QStringLiteral("+tail")});
    // A named list is needed here, because the changed arguments are read back from it after the
    // call. The number comes back doubled, 21 to 42, and the text comes back with the label
    // appended.
    QVariantList args{21, QStringLiteral("head")};
    EXPECT_TRUE(CallByName(counter.get(), QStringLiteral("Grow"), CallType::Method, args).toBool());
    EXPECT_EQ(args.at(0).toInt(), 42);
    EXPECT_EQ(args.at(1).toString(), QStringLiteral("head+tail"));

    QVariantList variantArgs{QStringLiteral("quiet")};
    CallByName(counter.get(), QStringLiteral("Shout"), CallType::Method, variantArgs);
    EXPECT_EQ(variantArgs.at(0).toString(), QStringLiteral("QUIET"));
}

TEST_F(AutomationTest, ValueArgumentsAreNotWrittenBack)
{
    const auto counter = NewCounter();
    // The text is converted to a number for the call, but that conversion must not show in the
    // caller's list.
    QVariantList args{QStringLiteral("4")};
    CallByName(counter.get(), QStringLiteral("Add"), CallType::Method, args);
    EXPECT_EQ(args.at(0), QVariant(QStringLiteral("4")));
}

TEST_F(AutomationTest, EventsArriveNestedInsideTheCallThatRaisedThem)
{
    const auto counter = NewCounter();
    EventSink sink;
    // Connected by the event's name, as a client of a late-bound class does.
    ASSERT_TRUE(QObject::connect(counter.get(), SIGNAL(Changed(int)), &sink, SLOT(OnChanged(int)),
                                 Qt::DirectConnection));
    sink.source = counter.get();

    // The flag is true only while CallByName runs. An event queued for later would miss that
    // window and leave the list empty at the size check.
    sink.callRunning = true;
    CallByName(counter.get(), QStringLiteral("Add"), CallType::Method, {2});
    sink.callRunning = false;

    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(sink.events.size(), 1);
    EXPECT_EQ(sink.events.at(0), 2);
    EXPECT_TRUE(sink.arrivedDuringCall);
    // The handler could call back into the object while the event was raised.
    EXPECT_EQ(sink.countSeenInHandler, 2);
}

TEST_F(AutomationTest, MissingMembersRaise438AndWrongArgumentCountsRaise450)
{
    const auto counter = NewCounter();
    QObject* object = counter.get();
    struct Case {
        const char* member;
        CallType type;
        QVariantList args;
        int error;
    };
    // Error 438 means the member is missing, 450 a wrong number of arguments and 13 an argument
    // that cannot be converted. Writing a read-only property counts as missing, and so do members
    // inherited from QObject itself, such as objectName and deleteLater.
    const QList<Case> cases{
        {"NoSuchMethod", CallType::Method, {}, 438},
        {"NoSuchProperty", CallType::Get, {}, 438},
        {"NoSuchProperty", CallType::Let, {1}, 438},
        {"Version", CallType::Let, {QStringLiteral("x")}, 438}, // read-only
        {"objectName", CallType::Get, {}, 438},                 // not an automation member
        {"deleteLater", CallType::Method, {}, 438},
        {"Add", CallType::Method, {}, 450},
        {"Add", CallType::Method, {1, 2}, 450},
        {"Add", CallType::Method, {QStringLiteral("many")}, 13},
        {"Count", CallType::Let, {QStringLiteral("x")}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(ErrorOf([&] { CallByName(object, QString::fromLatin1(c.member), c.type, c.args); }), c.error);
    }
    // A null object gives error 91 instead of a crash.
    EXPECT_EQ(ErrorOf([] { CallByName(nullptr, QStringLiteral("Add"), CallType::Method, {1}); }), 91);
    // HasMember follows the same rules as the calls: case is ignored, methods and properties both
    // count, and QObject's own members do not.
    EXPECT_TRUE(automation::HasMember(object, QStringLiteral("add")));
    EXPECT_TRUE(automation::HasMember(object, QStringLiteral("LABEL")));
    EXPECT_FALSE(automation::HasMember(object, QStringLiteral("objectName")));
    EXPECT_FALSE(automation::HasMember(object, QStringLiteral("Nothing")));
}

TEST_F(AutomationTest, EachCallFindsTheMemberOfItsObjectsOwnClass)
{
    LeftShape left;
    RightShape right;
    WideLeftShape wide;
    // Each name is asked of the classes in turn, more than once, so that a
    // member found for one class or one count is never taken for another.
    for (int round = 0; round < 2; ++round) {
        // The second round repeats every lookup after all three classes have been asked, when
        // anything remembered from the first round could be mixed up.
        SCOPED_TRACE(round);
        EXPECT_EQ(CallByName(&left, QStringLiteral("Name"), CallType::Method, {1}).toString(),
                  QStringLiteral("left 1"));
        EXPECT_EQ(CallByName(&right, QStringLiteral("Name"), CallType::Method, {QStringLiteral("x")}).toString(),
                  QStringLiteral("right x"));
        EXPECT_EQ(CallByName(&right, QStringLiteral("Name"), CallType::Method, {1, 2}).toString(),
                  QStringLiteral("right 1 2"));
        EXPECT_EQ(CallByName(&wide, QStringLiteral("Name"), CallType::Method, {4}).toString(),
                  QStringLiteral("wide 4"));
        // Two arguments were just accepted for RightShape's Name, yet LeftShape has only the
        // one-argument form. The name exists there, so the error is 450 and not 438.
        EXPECT_EQ(ErrorOf([&] { CallByName(&left, QStringLiteral("Name"), CallType::Method, {1, 2}); }), 450);
        EXPECT_EQ(CallByName(&left, QStringLiteral("Size"), CallType::Get).toInt(), 3);
        EXPECT_EQ(CallByName(&right, QStringLiteral("Size"), CallType::Get).toString(), QStringLiteral("large"));
        EXPECT_EQ(CallByName(&wide, QStringLiteral("size"), CallType::Get).toInt(), 3);
        // Colour and Turn exist only in RightShape, so finding either here would mean that the
        // classes were confused.
        EXPECT_EQ(ErrorOf([&] { CallByName(&left, QStringLiteral("Colour"), CallType::Get); }), 438);
        EXPECT_EQ(ErrorOf([&] { CallByName(&left, QStringLiteral("Turn"), CallType::Method); }), 438);
    }
}

TEST_F(AutomationTest, AnErrorRaisedInsideAMemberReachesTheCaller)
{
    const auto counter = NewCounter();
    try {
        // The argument is the number of the error to raise. 457 differs from the errors that
        // lookup and conversion give in these tests, so it must come from inside the member.
        CallByName(counter.get(), QStringLiteral("Fail"), CallType::Method, {457});
        FAIL() << "no error reached the caller";
    } catch (const VbError& error) {
        EXPECT_EQ(error.Number(), 457);
        EXPECT_EQ(error.Description(), QStringLiteral("Counter failed on purpose"));
    }
    // The object is still usable afterwards.
    EXPECT_EQ(CallByName(counter.get(), QStringLiteral("Add"), CallType::Method, {1}).toInt(), 1);
}

#include "AutomationTest.moc"
