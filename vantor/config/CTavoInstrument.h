#pragma once

#include "vantor/config/CAParameter.h"
#include "vantor/config/ModelCollection.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

// One test type (or other definition item) of the configured system: its
// identity, description, version, parameter counts and parameters (keyed by
// Parameter). Readers reach it by member name.
class CTavoInstrument : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant IDNumber READ IDNumberValue WRITE SetIDNumber)
    Q_PROPERTY(QVariant Version READ VersionValue WRITE SetVersion)
    Q_PROPERTY(QVariant PulseDescription READ PulseDescriptionValue WRITE SetPulseDescription)
    Q_PROPERTY(QVariant InstrumentName READ InstrumentNameValue WRITE SetInstrumentName)
    Q_PROPERTY(QVariant InstrumentId READ InstrumentIdValue WRITE SetInstrumentId)
    Q_PROPERTY(QVariant NumberofNumerics READ NumberofNumericsValue WRITE SetNumberofNumerics)
    Q_PROPERTY(QVariant NumberofStates READ NumberofStatesValue WRITE SetNumberofStates)
    Q_PROPERTY(QVariant NumberOfGenerals READ NumberOfGeneralsValue WRITE SetNumberOfGenerals)
    Q_PROPERTY(qint16 NumberOfSpecials READ NumberOfSpecials WRITE SetNumberOfSpecials)

public:
    using Parameters = ModelCollection<CAParameter>;

    Parameters& ParameterList() { return parameters_; }
    const Parameters& ParameterList() const { return parameters_; }

    // A new parameter (with its first mode when sModeName is not empty), or
    // nullptr when the parameter is held; then a non-empty mode is added to
    // the held parameter.
    std::shared_ptr<CAParameter> AddParameter(const QString& sParameter, const QString& sModeName = QString(),
                                              const QString& sDisplayName = QString(),
                                              const QVariant& nModeIndex = 0);
    std::shared_ptr<CAParameter> ParameterItem(const QVariant& key) const { return parameters_.Item(key); }

    Q_INVOKABLE QObject* Add(const QString& sParameter, const QString& sModeName = QString(),
                             const QString& sDisplayName = QString(), const QVariant& nModeIndex = 0)
    {
        return AddParameter(sParameter, sModeName, sDisplayName, nModeIndex).get();
    }
    Q_INVOKABLE int Count() const { return parameters_.Count(); }
    Q_INVOKABLE void Flush() { parameters_.Flush(); }
    Q_INVOKABLE QObject* Item(const QVariant& key) const { return parameters_.Item(key).get(); }
    Q_INVOKABLE void Remove(const QVariant& key) { parameters_.Remove(key); }

    QString IDNumber() const { return idNumber_; }
    void SetIDNumber(const QVariant& value);
    QString Version() const { return version_; }
    void SetVersion(const QVariant& value);
    QString PulseDescription() const { return pulseDescription_; }
    void SetPulseDescription(const QVariant& value);
    QString InstrumentName() const { return instrumentName_; }
    void SetInstrumentName(const QVariant& value);
    QString InstrumentId() const { return instrumentId_; }
    void SetInstrumentId(const QVariant& value);

    // The counts take any value as a whole number: 13 for no number (empty
    // text too), 6 outside the 16-bit range; the count stays as it was then.
    qint16 NumberofNumerics() const { return numberofNumerics_; }
    void SetNumberofNumerics(const QVariant& value);
    qint16 NumberofStates() const { return numberofStates_; }
    void SetNumberofStates(const QVariant& value);
    qint16 NumberOfGenerals() const { return numberOfGenerals_; }
    void SetNumberOfGenerals(const QVariant& value);
    qint16 NumberOfSpecials() const { return numberOfSpecials_; }
    void SetNumberOfSpecials(qint16 value) { numberOfSpecials_ = value; }

private:
    QVariant IDNumberValue() const { return idNumber_; }
    QVariant VersionValue() const { return version_; }
    QVariant PulseDescriptionValue() const { return pulseDescription_; }
    QVariant InstrumentNameValue() const { return instrumentName_; }
    QVariant InstrumentIdValue() const { return instrumentId_; }
    QVariant NumberofNumericsValue() const { return numberofNumerics_; }
    QVariant NumberofStatesValue() const { return numberofStates_; }
    QVariant NumberOfGeneralsValue() const { return numberOfGenerals_; }

    Parameters parameters_;
    QString instrumentId_;
    QString instrumentName_;
    QString idNumber_;
    QString pulseDescription_;
    QString version_;
    qint16 numberofNumerics_ = 0;
    qint16 numberofStates_ = 0;
    qint16 numberOfGenerals_ = 0;
    qint16 numberOfSpecials_ = 0;
};
