#pragma once

#include "common/KeyedCollection.h"
#include "vantor/model/CAValue.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace platform::profile {
class ProfileDocument;
}

// A general parameter: one value for the whole test, with its units, limits,
// input kind and the list of values the editor offers. Everything is stored
// as given.
class CGenParam {
public:
    QString InputType() const { return inputType_; }
    void SetInputType(const QString& value) { inputType_ = value; }

    // Copies the eight fields; the allowed values are not copied.
    void CopyInfo(const CGenParam& source);

    // The parameter's eight keys ("GenName#k", ...) in a section.
    void SaveIni(platform::profile::ProfileDocument& document, const QString& section, int number) const;
    // With applyMainsFrequency (test files), a parameter whose name contains
    // FREQUENCY takes the measured mains frequency when one is known.
    void LoadIni(const platform::profile::ProfileDocument& document, const QString& section, int number,
                 bool applyMainsFrequency = true);
    // Takes the measured mains frequency when the parameter's name contains
    // FREQUENCY and a frequency is known; true when it did.
    bool FollowMeasuredMains();

    QString Name() const { return name_; }
    void SetName(const QString& value) { name_ = value; }
    qint16 Width() const { return width_; }
    void SetWidth(qint16 value) { width_ = value; }
    QString Value() const { return value_; }
    void SetValue(const QString& value) { value_ = value; }
    QString Units() const { return units_; }
    void SetUnits(const QString& value) { units_ = value; }
    QString MaxValue() const { return maxValue_; }
    void SetMaxValue(const QString& value) { maxValue_ = value; }
    QString MinValue() const { return minValue_; }
    void SetMinValue(const QString& value) { minValue_ = value; }
    QString IsFloat() const { return isFloat_; }
    void SetIsFloat(const QString& value) { isFloat_ = value; }

    // Allowed values. A key already held raises error 457; Item with an empty
    // key, or a key or position not held, raises the not-found error.
    std::shared_ptr<CAValue> Add(const QString& value, const QString& sKey = QString());
    std::shared_ptr<CAValue> Item(const QVariant& vntIndexKey) const;
    int Count() const { return values_.Count(); }
    void Remove(const QVariant& vntIndexKey) { values_.Remove(vntIndexKey); }
    const KeyedCollection<std::shared_ptr<CAValue>>& Values() const { return values_; }

private:
    QString name_;
    QString value_;
    QString units_;
    qint16 width_ = 0;
    QString inputType_;
    QString minValue_;
    QString maxValue_;
    QString isFloat_;
    KeyedCollection<std::shared_ptr<CAValue>> values_;
};
