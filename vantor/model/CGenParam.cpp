/*
 * Copies, saves and loads one general parameter and manages its list of allowed values. In a
 * section, its fields are told apart from those of other parameters by a number at the end of each
 * key. Loading can replace the stored value with the measured mains frequency, which depends on
 * the name having been read first. The allowed values take no part in copying, saving or loading.
 */
#include "vantor/model/CGenParam.h"

#include "vantor/model/TestFileValues.h"
#include "vantor/base/Globals.h"

void CGenParam::CopyInfo(const CGenParam& source)
{
    name_ = source.Name();
    units_ = source.Units();
    value_ = source.Value();
    width_ = source.Width();
    inputType_ = source.InputType();
    minValue_ = source.MinValue();
    maxValue_ = source.MaxValue();
    isFloat_ = source.IsFloat();
}

void CGenParam::SaveIni(platform::profile::ProfileDocument& document, const QString& section, int number) const
{
    using namespace testfile;
    // The number ends every key, but only the first four have a # before it: parameter 3 uses
    // GenName#3 and InputType3. LoadIni must spell them the same way.
    const QString k = PlainWhole(number);
    IniWriter w(document, section);
    w.Put(QStringLiteral("GenName#") + k, name_);
    w.Put(QStringLiteral("Value#") + k, value_);
    w.Put(QStringLiteral("GenUnits#") + k, units_);
    w.Put(QStringLiteral("Width#") + k, SignedWhole(width_));
    w.Put(QStringLiteral("InputType") + k, inputType_);
    w.Put(QStringLiteral("MinValue") + k, minValue_);
    w.Put(QStringLiteral("MaxValue") + k, maxValue_);
    w.Put(QStringLiteral("IsFloat") + k, isFloat_);
}

void CGenParam::LoadIni(const platform::profile::ProfileDocument& document, const QString& section, int number,
                        bool applyMainsFrequency)
{
    using namespace testfile;
    const QString k = PlainWhole(number);
    IniReader r(document, section);
    name_ = r.Text(QStringLiteral("GenName#") + k);
    // FollowMeasuredMains tests name_, so the name has to be loaded above. When it returns true it
    // has already set value_, and the stored value is not read.
    if (!applyMainsFrequency || !FollowMeasuredMains())
        value_ = r.Text(QStringLiteral("Value#") + k);
    units_ = r.Text(QStringLiteral("GenUnits#") + k);
    width_ = r.Integer(QStringLiteral("Width#") + k);
    inputType_ = r.Text(QStringLiteral("InputType") + k);
    minValue_ = r.Text(QStringLiteral("MinValue") + k);
    maxValue_ = r.Text(QStringLiteral("MaxValue") + k);
    isFloat_ = r.Text(QStringLiteral("IsFloat") + k);
}

bool CGenParam::FollowMeasuredMains()
{
    // Upper-casing makes the match ignore letter case. The negated comparison also turns away a
    // NaN, which a plain test for <= 0 would let through.
    if (!name_.toUpper().contains(QLatin1String("FREQUENCY")) || !(MainsFrequency > 0))
        return false;
    // The measured frequency in single precision (seven significant digits).
    value_ = QString::number(static_cast<double>(MainsFrequency), 'g', 7);
    return true;
}

std::shared_ptr<CAValue> CGenParam::Add(const QString& value, const QString& sKey)
{
    auto item = std::make_shared<CAValue>();
    item->SetValue(value);
    // The value is not compared with minValue_ or maxValue_.
    values_.Add(item, sKey);
    return item;
}

std::shared_ptr<CAValue> CGenParam::Item(const QVariant& vntIndexKey) const { return values_.Item(vntIndexKey); }
