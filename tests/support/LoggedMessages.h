#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <utility>

namespace testsupport {

// The program's log messages (qWarning and the like) while it lives, in
// order; they still go where they went before.
class LoggedMessages {
public:
    LoggedMessages()
    {
        Current() = this;
        previous_ = qInstallMessageHandler(&LoggedMessages::Take);
    }
    ~LoggedMessages()
    {
        qInstallMessageHandler(previous_);
        Current() = nullptr;
    }
    LoggedMessages(const LoggedMessages&) = delete;
    LoggedMessages& operator=(const LoggedMessages&) = delete;

    QStringList Messages() const
    {
        QMutexLocker lock(&mutex_);
        return messages_;
    }
    void Clear()
    {
        QMutexLocker lock(&mutex_);
        messages_.clear();
    }
    // Told of each message as it is logged, on the thread that logs it: a
    // test sees what held at that moment.
    void SetOnMessage(std::function<void(const QString& message)> onMessage)
    {
        QMutexLocker lock(&mutex_);
        onMessage_ = std::move(onMessage);
    }

private:
    static LoggedMessages*& Current()
    {
        static LoggedMessages* current = nullptr;
        return current;
    }
    static void Take(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LoggedMessages* self = Current();
        if (!self)
            return;
        std::function<void(const QString&)> onMessage;
        {
            QMutexLocker lock(&self->mutex_);
            self->messages_ << message;
            onMessage = self->onMessage_;
        }
        if (onMessage)
            onMessage(message);
        if (self->previous_)
            self->previous_(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList messages_;
    std::function<void(const QString&)> onMessage_;
};

} // namespace testsupport
