/*
 * Gives C++ callers typed access to the coupler and, through Qt properties and invokable methods,
 * the same data by member name. Both ways end in the same fields and the same setters, which turn
 * any value into text. The couplings sit in a keyed collection as shared pointers, while the
 * voltage limits are plain indexed texts that take no part in the property list.
 */
#pragma once

#include "vantor/config/CCDNCoupling.h"
#include "vantor/config/ModelCollection.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

// The coupling network of a composed pulse-generator system: name, type,
// version, eight voltage limits (1..8), the selected limit and its
// couplings keyed by CouplingName.
class CCDNCoupler : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant Version READ VersionValue WRITE SetVersion)
    Q_PROPERTY(QVariant SelectedVoltageLimit READ SelectedVoltageLimitValue WRITE SetSelectedVoltageLimit)
    Q_PROPERTY(QVariant CouplerName READ CouplerNameValue WRITE SetCouplerName)
    Q_PROPERTY(QVariant CouplerType READ CouplerTypeValue WRITE SetCouplerType)

public:
    using Couplings = ModelCollection<CCDNCoupling>;

    // A new coupling (CouplingName, then CouplingId), or nullptr when the
    // name is held.
    std::shared_ptr<CCDNCoupling> AddCoupling(const QVariant& sNewCouplingName, const QVariant& sNewCouplingID);
    std::shared_ptr<CCDNCoupling> CouplingItem(const QVariant& key) const { return couplings_.Item(key); }

    // Hands out a plain pointer for calls by name; ownership stays with the shared pointers, so
    // the caller must not delete it. A null result means the name was already held.
    Q_INVOKABLE QObject* Add(const QVariant& sNewCouplingName, const QVariant& sNewCouplingID)
    {
        return AddCoupling(sNewCouplingName, sNewCouplingID).get();
    }
    // Empties the couplings only; name, type, version and limits keep their values.
    Q_INVOKABLE void Flush() { couplings_.Flush(); }
    Q_INVOKABLE int Count() const { return couplings_.Count(); }
    Q_INVOKABLE QObject* Item(const QVariant& key) const { return couplings_.Item(key).get(); }

    // Limits 1 to 8; any other index raises 9.
    Q_INVOKABLE QString VoltageLimits(int iIndex) const;
    Q_INVOKABLE void SetVoltageLimits(int iIndex, const QVariant& vNewValue);

    QString Version() const { return version_; }
    void SetVersion(const QVariant& value);
    QString SelectedVoltageLimit() const { return selectedVoltageLimit_; }
    void SetSelectedVoltageLimit(const QVariant& value);
    QString CouplerName() const { return couplerName_; }
    void SetCouplerName(const QVariant& value);
    QString CouplerType() const { return couplerType_; }
    void SetCouplerType(const QVariant& value);

private:
    // These readers wrap the text in a QVariant because the properties are declared with that
    // type, which lets their setters take numbers as well as text.
    QVariant VersionValue() const { return version_; }
    QVariant SelectedVoltageLimitValue() const { return selectedVoltageLimit_; }
    QVariant CouplerNameValue() const { return couplerName_; }
    QVariant CouplerTypeValue() const { return couplerType_; }

    Couplings couplings_;
    QString version_;
    // Limit n is held in slot n - 1; each is empty until it is set.
    std::array<QString, 8> voltageLimits_;
    QString selectedVoltageLimit_;
    QString couplerName_;
    QString couplerType_;
};
