#pragma once

#include "RemoteSessionBus.h"
#include "vantor/automation/RemotecontrolServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <csignal>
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
    QDBusPendingCall AsyncCall(const QString& member, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(RemoteControlServiceName, RemoteControlObjectPath,
                                                              QStringLiteral("Vantor.Remotecontrol"), member);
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

} // namespace remotetest
