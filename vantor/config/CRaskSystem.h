#pragma once

#include "vantor/config/CRaskInstrument.h"
#include "vantor/config/ModelCollection.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

// A composed pulse-generator system: its units and pulses keyed by
// InstrumentName, the coupler flag, the network count and the number of
// items dropped for faulty records. Filled by the stored-configuration
// loader by member name.
class CRaskSystem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant CouplerExists READ CouplerExistsValue WRITE SetCouplerExists)
    Q_PROPERTY(QVariant NetworkCount READ NetworkCountValue WRITE SetNetworkCount)
    Q_PROPERTY(QVariant FaultyPulses READ FaultyPulsesValue WRITE SetFaultyPulses)
    Q_PROPERTY(QVariant SystemType READ SystemTypeValue WRITE SetSystemType)

public:
    // A new item (InstrumentName, then IDNumber as text), or nullptr when the
    // name is held.
    std::shared_ptr<CRaskInstrument> AddInstrument(const QVariant& sNewInstrument, const QVariant& nNewID);
    std::shared_ptr<CRaskInstrument> InstrumentItem(const QVariant& key) const { return system_.Item(key); }

    Q_INVOKABLE QObject* Add(const QVariant& sNewInstrument, const QVariant& nNewID)
    {
        return AddInstrument(sNewInstrument, nNewID).get();
    }
    Q_INVOKABLE int Count() const { return system_.Count(); }
    Q_INVOKABLE void Flush() { system_.Flush(); }
    Q_INVOKABLE QObject* Item(const QVariant& key) const { return system_.Item(key).get(); }
    Q_INVOKABLE void Remove(const QVariant& key) { system_.Remove(key); }

    QString CouplerExists() const { return couplerExists_; }
    void SetCouplerExists(const QVariant& value);
    // Whole numbers from any value (13 for no number, 6 outside 16 bits).
    qint16 NetworkCount() const { return networkCount_; }
    void SetNetworkCount(const QVariant& value);
    qint16 FaultyPulses() const { return faultyPulses_; }
    void SetFaultyPulses(const QVariant& value);
    QString SystemType() const { return systemType_; }
    void SetSystemType(const QVariant& value);

private:
    QVariant CouplerExistsValue() const { return couplerExists_; }
    QVariant NetworkCountValue() const { return networkCount_; }
    QVariant FaultyPulsesValue() const { return faultyPulses_; }
    QVariant SystemTypeValue() const { return systemType_; }

    ModelCollection<CRaskInstrument> system_;
    QString couplerExists_;
    qint16 networkCount_ = 0;
    qint16 faultyPulses_ = 0;
    QString systemType_;
};
