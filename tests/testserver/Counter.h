#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// A small automation class of the test server: a property, a method that
// raises an event, members with in-out arguments and one that fails.
class Counter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(QString Label READ Label WRITE SetLabel)
    Q_PROPERTY(QString Version READ Version)

public:
    int Count() const { return count_; }
    void SetCount(int count) { count_ = count; }
    QString Label() const { return label_; }
    void SetLabel(const QString& label) { label_ = label; }
    QString Version() const { return QStringLiteral("Counter 1.0"); }

    // Adds `step` and raises Changed with the new count; returns the count.
    Q_INVOKABLE int Add(int step);
    // Joins a text and a number, to prove argument conversion.
    Q_INVOKABLE QString Describe(const QString& prefix, double value) const;
    // In-out: doubles the number and appends the label to the text.
    Q_INVOKABLE bool Grow(int& number, QString& text);
    // In-out through a variant: replaces the value by its upper-case text.
    Q_INVOKABLE void Shout(QVariant& value);
    // Raises the given error number.
    Q_INVOKABLE void Fail(int number);

signals:
    void Changed(int count);

private:
    int count_ = 0;
    QString label_;
};
