#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One pulse network of a composed system: its name and number of pulses.
class CRaskNetwork : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant Name READ NameValue WRITE SetName)
    Q_PROPERTY(QVariant NumberofPulses READ NumberofPulsesValue WRITE SetNumberofPulses)

public:
    QString Name() const { return name_; }
    void SetName(const QVariant& value);
    // A whole number from any value (13 for no number, 6 outside 16 bits).
    qint16 NumberofPulses() const { return numberofPulses_; }
    void SetNumberofPulses(const QVariant& value);

private:
    QVariant NameValue() const { return name_; }
    QVariant NumberofPulsesValue() const { return numberofPulses_; }

    QString name_;
    qint16 numberofPulses_ = 0;
};
