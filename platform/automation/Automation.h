#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

// Automation: classes created by name ("Server.Class") from a server
// library loaded at run time, members called by name, events as signals.
// An automation class is a QObject whose members are Q_INVOKABLE methods and
// Q_PROPERTYs and whose events are signals (connected directly, so handlers
// run nested inside the call that raised them).
//
// A server library "lib<Server>.so" exports
//   extern "C" QObject* AutomationCreateObject(const char* className);
// returning a new object (owned by the caller) or nullptr for an unknown
// class. It is looked up in $VANTOR_SERVER_PATH, then the program's folder.
// The factory receives the class part of the ProgID ("ACSRC" for
// "Trelix32.ACSRC").
namespace automation {

// An object a holder may release from inside one of its own members (from an
// event handler that member raised, or a window event it let run). The object
// then stays alive to the end of its outermost running member and deletes
// itself there; the member sees the release and returns at once.
class DeferredRelease {
public:
    // True when a member is running and the object will delete itself when
    // it ends; false when the object may be deleted now.
    virtual bool DeferRelease() = 0;

protected:
    ~DeferredRelease() = default;
};

// Deletes an object made by CreateObject, or leaves that to the object when
// one of its members is running (see DeferredRelease): the deleter of the
// references CreateObject hands out, and of any other holder's.
void Release(QObject* object);

// Creates an object by its ProgID. Unknown server or class: error 429.
std::shared_ptr<QObject> CreateObject(const QString& progId);

enum class CallType { Method, Get, Let };

// Calls a member by name: a method with arguments, or a property get/let.
// A member that does not exist raises error 438; a VbError raised inside the
// member reaches the caller.
QVariant CallByName(QObject* object, const QString& member, CallType type,
                    const QVariantList& args = {});

// The same, for members with in-out arguments: where the member takes a
// parameter by reference (QVariant& or T&), the value it leaves there is
// written back into `args`. A member name that exists only with another
// number of arguments raises error 450; an argument that does not convert to
// the parameter's type raises 13.
QVariant CallByName(QObject* object, const QString& member, CallType type, QVariantList& args);

// True when the object has a method or property of that name.
bool HasMember(QObject* object, const QString& member);

} // namespace automation

// The entry point a server library defines (see above).
#define AUTOMATION_SERVER_EXPORT extern "C" __attribute__((visibility("default")))
