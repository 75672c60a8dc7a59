#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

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
        {
            QMutexLocker lock(&self->mutex_);
            self->messages_ << message;
        }
        if (self->previous_)
            self->previous_(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList messages_;
};

} // namespace testsupport
