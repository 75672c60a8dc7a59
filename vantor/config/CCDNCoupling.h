/*
 * Keeps two texts that can be set from values of other types, either directly or as Qt properties.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One coupling of the coupling network: its id and name, held as text.
class CCDNCoupling : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant CouplingId READ CouplingIdValue WRITE SetCouplingId)
    Q_PROPERTY(QVariant CouplingName READ CouplingNameValue WRITE SetCouplingName)

public:
    QString CouplingId() const { return couplingId_; }
    void SetCouplingId(const QVariant& value);
    QString CouplingName() const { return couplingName_; }
    // Changes this object only: a coupling already filed in a CCDNCoupler stays under the key it
    // was added with.
    void SetCouplingName(const QVariant& value);

private:
    QVariant CouplingIdValue() const { return couplingId_; }
    QVariant CouplingNameValue() const { return couplingName_; }

    QString couplingId_;
    QString couplingName_;
};
