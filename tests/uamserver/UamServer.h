#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

// The stand-in user-access manager. Its answers come from the environment
// of the test that creates it:
//   VANTOR_TEST_UAM_RIGHTS  comma-separated answers of GetRights in turn
//                           ("fail" raises an automation error); the last
//                           answer repeats. Default "7".
//   VANTOR_TEST_UAM_ABSENT  when set, the class cannot be created.
class uamserver : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Calls READ Calls)
    Q_PROPERTY(QString LastProduct READ LastProduct)

public:
    uamserver();

    Q_INVOKABLE QVariant GetRights(const QString& productCode);
    int Calls() const { return calls_; }
    QString LastProduct() const { return lastProduct_; }

private:
    QStringList answers_;
    int calls_ = 0;
    QString lastProduct_;
};
