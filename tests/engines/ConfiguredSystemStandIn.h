#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

// A configured system as the selection reads it by member name: Item(i)
// gives a test type whose IDNumber is a numeric text.
class TestTypeStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString IDNumber MEMBER IDNumber)
public:
    QString IDNumber;
};

class ConfiguredSystemStandIn : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QObject* Item(const QVariant& index) const
    {
        const int i = index.toInt();
        return i >= 1 && i <= types.size() ? types.at(i - 1) : nullptr;
    }
    void Add(int id)
    {
        auto* type = new TestTypeStandIn;
        type->setParent(const_cast<ConfiguredSystemStandIn*>(this));
        type->IDNumber = QString::number(id);
        types.append(type);
    }
    QList<TestTypeStandIn*> types;
};
