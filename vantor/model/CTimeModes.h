#pragma once

#include "common/KeyedCollection.h"
#include "vantor/model/CTimeMode.h"

#include <QString>
#include <QVariant>
#include <memory>

// The modes one time setting offers for the selected test type, with the
// default mode a new test takes.
class CTimeModes {
public:
    KeyedCollection<std::shared_ptr<CTimeMode>> TimeModes;

    // A name already held (any letter case) gives nullptr; failing
    // conversions are skipped.
    std::shared_ptr<CTimeMode> Add(const QString& sNewMode, const QVariant& nModeID, const QVariant& nOrder,
                                   const QString& sMinValue, const QString& sMaxValue, const QString& sStepValue,
                                   const QString& sDefaultValue, const QString& sUnits);
    int Count() const { return TimeModes.Count(); }
    void Flush();
    // An empty key gives nullptr; a name or position not held raises the
    // collection's error.
    std::shared_ptr<CTimeMode> Item(const QVariant& Key) const;
    void Remove(const QVariant& nNumber) { TimeModes.Remove(nNumber); }

    QVariant ModeName() const { return modeName_; }
    void SetModeName(const QVariant& value) { modeName_ = CTimeMode::ToText(value); }
    QVariant DefaultMode() const { return defaultMode_; }
    void SetDefaultMode(const QVariant& value) { defaultMode_ = CTimeMode::ToText(value); }
    QVariant DefaultModeID() const { return defaultModeID_; }
    void SetDefaultModeID(const QVariant& value) { defaultModeID_ = CTimeMode::ToInteger(value); }
    QVariant DefaultOrder() const { return defaultOrder_; }
    void SetDefaultOrder(const QVariant& value) { defaultOrder_ = CTimeMode::ToInteger(value); }

private:
    QString modeName_;
    QString defaultMode_;
    qint16 defaultModeID_ = 0;
    qint16 defaultOrder_ = 0;
};
