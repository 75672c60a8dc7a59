#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

// A small stand-in for the configured system, read by member name as the
// program reads the real one: Count, Item(position), SystemType, and the
// items' IDNumber and PulseDescription.
class StandInTestType : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString IDNumber MEMBER IDNumber_)
    Q_PROPERTY(QString PulseDescription MEMBER PulseDescription_)

public:
    StandInTestType(const QString& id, const QString& description) : IDNumber_(id), PulseDescription_(description) {}
    QString IDNumber_;
    QString PulseDescription_;
};

class StandInSystem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SystemType MEMBER SystemType_)

public:
    QString SystemType_;
    QList<std::shared_ptr<StandInTestType>> items;

    void Add(const QString& id, const QString& description)
    {
        items.append(std::make_shared<StandInTestType>(id, description));
    }
    Q_INVOKABLE int Count() const { return int(items.size()); }
    Q_INVOKABLE QObject* Item(const QVariant& position) const
    {
        const int index = position.toInt();
        return index >= 1 && index <= items.size() ? items.at(index - 1).get() : nullptr;
    }
};
