#pragma once

#include "vantor/config/CMode.h"
#include "vantor/config/ModelCollection.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

// One parameter of a test type with its modes (keyed by ModeName); the
// first mode is the one the editor builder reads the definition by.
class CAParameter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant Parameter READ ParameterValue WRITE SetParameter)

public:
    using Modes = ModelCollection<CMode>;

    Modes& ModeList() { return modes_; }
    const Modes& ModeList() const { return modes_; }

    // A new mode, or nullptr when the mode name is held.
    std::shared_ptr<CMode> AddMode(const QString& sMode, const QString& sDisplayName, const QVariant& nModeIndex);
    std::shared_ptr<CMode> ModeItem(const QVariant& key) const { return modes_.Item(key); }

    Q_INVOKABLE QObject* Add(const QString& sMode, const QString& sDisplayName, const QVariant& nModeIndex)
    {
        return AddMode(sMode, sDisplayName, nModeIndex).get();
    }
    Q_INVOKABLE int Count() const { return modes_.Count(); }
    Q_INVOKABLE QObject* Item(const QVariant& key) const { return modes_.Item(key).get(); }
    Q_INVOKABLE void Flush() { modes_.Flush(); }
    Q_INVOKABLE void Remove(const QVariant& key) { modes_.Remove(key); }

    QString Parameter() const { return parameter_; }
    void SetParameter(const QVariant& value);

private:
    QVariant ParameterValue() const { return parameter_; }

    Modes modes_;
    QString parameter_;
};
