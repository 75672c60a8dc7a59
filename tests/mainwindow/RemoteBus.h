#pragma once

#include "RemoteSessionBus.h"
#include "platform/clock/Clock.h"
#include "vantor/automation/RemotecontrolServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QThread>
#include <QString>
#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace remotetest {

// A client of the server: a bus connection of its own, as another program
// would have. Calls wait with the window's events served, so the server in
// this same process answers them.
class Client {
public:
    explicit Client(const QString& name)
        : name_(name),
          connection_(QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), name))
    {
    }
    ~Client() { Leave(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return connection_->isConnected(); }
    QString UniqueName() const { return connection_->baseService(); }
    // Leaves the bus, as a client program that ends.
    void Leave()
    {
        if (!connection_)
            return;
        connection_.reset();
        QDBusConnection::disconnectFromBus(name_);
    }

    QDBusMessage Call(const QString& member, const QVariantList& arguments = {},
                      const QString& interface = QStringLiteral("Vantor.Remotecontrol"), int timeout = 60000)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                              interface, member);
        message.setArguments(arguments);
        return connection_->call(message, QDBus::BlockWithGui, timeout);
    }
    QDBusPendingCall AsyncCall(const QString& member, const QVariantList& arguments = {},
                               const QString& interface = QStringLiteral("Vantor.Remotecontrol"))
    {
        QDBusMessage message = QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                              interface, member);
        message.setArguments(arguments);
        return connection_->asyncCall(message, 600000);
    }
    // The single result of a call; an invalid value for an error.
    QVariant Result(const QString& member, const QVariantList& arguments = {})
    {
        const QDBusMessage reply = Call(member, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member.toStdString() << ": "
                                                             << reply.errorMessage().toStdString();
        return reply.arguments().value(0);
    }
    QDBusMessage GetMessage(const QString& property)
    {
        return Call(QStringLiteral("Get"), {QStringLiteral("Vantor.Remotecontrol"), property},
                    QStringLiteral("org.freedesktop.DBus.Properties"));
    }
    QVariant Get(const QString& property)
    {
        const QDBusMessage reply = GetMessage(property);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << property.toStdString() << ": "
                                                             << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QDBusMessage Set(const QString& property, const QVariant& value)
    {
        return Call(QStringLiteral("Set"),
                    {QStringLiteral("Vantor.Remotecontrol"), property, QVariant::fromValue(QDBusVariant(value))},
                    QStringLiteral("org.freedesktop.DBus.Properties"));
    }

private:
    QString name_;
    std::optional<QDBusConnection> connection_;
};

// The answer to a client's call, as a thread of the test's own receives it:
// a test that holds the program's thread at one of its waits waits there
// for the answer the program sent before, with a deadline.
class AnswerOnItsThread {
public:
    explicit AnswerOnItsThread(const QDBusPendingCall& call)
    {
        thread_.start();
        receiver_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &receiver_,
            [this, call] {
                auto* watcher = new QDBusPendingCallWatcher(call, &receiver_);
                QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &receiver_, [this] {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    answered_ = true;
                    answeredAt_ = platform::CurrentClock().NowMilliseconds();
                    answeredNow_.notify_all();
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~AnswerOnItsThread()
    {
        thread_.quit();
        thread_.wait();
    }
    AnswerOnItsThread(const AnswerOnItsThread&) = delete;
    AnswerOnItsThread& operator=(const AnswerOnItsThread&) = delete;

    // Whether the answer came within `ms` milliseconds.
    bool WaitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return answeredNow_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return answered_; });
    }
    // The program's clock when the answer came; -1 before it came.
    qint64 AnsweredAt()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return answered_ ? answeredAt_ : -1;
    }

private:
    QThread thread_;
    QObject receiver_;
    std::mutex mutex_;
    std::condition_variable answeredNow_;
    bool answered_ = false;
    qint64 answeredAt_ = -1;
};

} // namespace remotetest
