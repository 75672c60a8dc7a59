#pragma once

#include "OnTheBenchAtItsWaits.h"
#include "RemoteBus.h"

#include "vantor/mainwindow/RunControl.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <functional>
#include <memory>

namespace remotetest {

// The bench at its waits with clients on its bus: what a client reads of a
// call's answer, a client's run, and an act at the first wait of a run.
class ClientsAtTheirWaits : public OnTheBenchAtItsWaits {
protected:
    // A call's answer as a client reads it: the error's text, else the
    // value ("true", "false"), else "success".
    static QString AnswerOf(const QDBusMessage& reply)
    {
        if (reply.type() == QDBusMessage::ErrorMessage)
            return reply.errorMessage();
        if (reply.arguments().isEmpty())
            return QStringLiteral("success");
        const QVariant value = reply.arguments().constFirst();
        return value.typeId() == QMetaType::Bool ? QString::fromLatin1(value.toBool() ? "true" : "false")
                                                 : value.toString();
    }

    // The client's TestRun, with the window's events served until it is
    // answered: its answer.
    QString Run(Client& client)
    {
        QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
        if (!Until([&] { return run.isFinished(); }, 120000))
            return QStringLiteral("(not answered)");
        return run.isError() ? run.error().message() : QStringLiteral("success");
    }

    // Sets a property of the client's object; the call must succeed.
    static void Set(Client& client, const char* property, const QVariant& value)
    {
        const QDBusMessage reply = client.Set(QString::fromLatin1(property), value);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << property << ": " << reply.errorMessage().toStdString();
    }

    // Runs `act` once, in the first wait of the run under way after its
    // first event began on the switch.
    void InTheRun(const std::function<void()>& act)
    {
        const int startsBefore = acSwitch.Starts();
        auto done = std::make_shared<bool>(false);
        clock.look = [this, act, done, startsBefore] {
            if (*done || CurrentRunPhase() != RunPhase::UnderWay || acSwitch.Starts() <= startsBefore)
                return;
            *done = true;
            act();
        };
    }
};

} // namespace remotetest
