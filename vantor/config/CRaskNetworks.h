#pragma once

#include "vantor/config/CRaskNetwork.h"
#include "vantor/config/ModelCollection.h"

#include <QObject>
#include <QVariant>
#include <memory>

// The pulse networks of a composed system, keyed by Name.
class CRaskNetworks : public QObject {
    Q_OBJECT

public:
    // A new network named sNewInstrument, or nullptr when the name is held.
    std::shared_ptr<CRaskNetwork> AddNetwork(const QVariant& sNewInstrument);
    std::shared_ptr<CRaskNetwork> NetworkItem(const QVariant& key) const { return networks_.Item(key); }

    Q_INVOKABLE int Count() const { return networks_.Count(); }
    Q_INVOKABLE void Flush() { networks_.Flush(); }
    Q_INVOKABLE QObject* Item(const QVariant& key) const { return networks_.Item(key).get(); }
    Q_INVOKABLE QObject* Add(const QVariant& sNewInstrument) { return AddNetwork(sNewInstrument).get(); }

private:
    ModelCollection<CRaskNetwork> networks_;
};
