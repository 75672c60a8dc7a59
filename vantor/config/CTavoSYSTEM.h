#pragma once

#include "vantor/config/CTavoInstrument.h"
#include "vantor/config/ModelCollection.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

// The configured test system: its state text for the main window and its
// test types keyed by InstrumentName. The program's ConfiguredSystem; other
// parts reach it by member name, and members it lacks (NetworkCount,
// FaultyPulses, a two-argument Add) fail in the caller.
class CTavoSYSTEM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant CouplerExists READ CouplerExistsValue WRITE SetCouplerExists)
    Q_PROPERTY(QVariant SystemType READ SystemTypeValue WRITE SetSystemType)
    Q_PROPERTY(QVariant SystemDescription READ SystemDescriptionValue WRITE SetSystemDescription)

public:
    using Instruments = ModelCollection<CTavoInstrument>;

    Instruments& InstrumentList() { return instruments_; }
    const Instruments& InstrumentList() const { return instruments_; }

    // A new test type (InstrumentName, then InstrumentId, then IDNumber), or
    // nullptr when the name is held.
    std::shared_ptr<CTavoInstrument> AddInstrument(const QString& sNewInstrument, const QString& nNewID,
                                                   const QString& nInstrumentID);
    std::shared_ptr<CTavoInstrument> InstrumentItem(const QVariant& key) const { return instruments_.Item(key); }

    Q_INVOKABLE QObject* Add(const QString& sNewInstrument, const QString& nNewID, const QString& nInstrumentID)
    {
        return AddInstrument(sNewInstrument, nNewID, nInstrumentID).get();
    }
    Q_INVOKABLE int Count() const { return instruments_.Count(); }
    Q_INVOKABLE void Flush() { instruments_.Flush(); }
    Q_INVOKABLE QObject* Item(const QVariant& key) const { return instruments_.Item(key).get(); }
    Q_INVOKABLE void Remove(const QVariant& key) { instruments_.Remove(key); }

    QString CouplerExists() const { return couplerExists_; }
    void SetCouplerExists(const QVariant& value);
    QString SystemType() const { return systemType_; }
    void SetSystemType(const QVariant& value);
    QString SystemDescription() const { return systemDescription_; }
    void SetSystemDescription(const QVariant& value);

private:
    QVariant CouplerExistsValue() const { return couplerExists_; }
    QVariant SystemTypeValue() const { return systemType_; }
    QVariant SystemDescriptionValue() const { return systemDescription_; }

    Instruments instruments_;
    QString systemDescription_;
    QString systemType_;
    QString couplerExists_;
};
