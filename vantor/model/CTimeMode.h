#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// One selectable time mode of a time setting, as the instrument definitions
// give it. Text fields take any value as text; ModeID and Order take a
// 16-bit whole number (half to even), raising the conversion error (13) or
// overflow (6) and keeping the old value when that fails.
class CTimeMode {
public:
    QVariant Mode() const { return mode_; }
    void SetMode(const QVariant& value) { mode_ = ToText(value); }
    QVariant ModeID() const { return modeID_; }
    void SetModeID(const QVariant& value) { modeID_ = ToInteger(value); }
    QVariant MinValue() const { return minValue_; }
    void SetMinValue(const QVariant& value) { minValue_ = ToText(value); }
    QVariant MaxValue() const { return maxValue_; }
    void SetMaxValue(const QVariant& value) { maxValue_ = ToText(value); }
    QVariant StepValue() const { return stepValue_; }
    void SetStepValue(const QVariant& value) { stepValue_ = ToText(value); }
    QVariant DefaultValue() const { return defaultValue_; }
    void SetDefaultValue(const QVariant& value) { defaultValue_ = ToText(value); }
    QVariant Units() const { return units_; }
    void SetUnits(const QVariant& value) { units_ = ToText(value); }
    QVariant Order() const { return order_; }
    void SetOrder(const QVariant& value) { order_ = ToInteger(value); }

    // A number becomes its plain text; anything else its text.
    static QString ToText(const QVariant& value);
    static qint16 ToInteger(const QVariant& value);

private:
    QString mode_;
    qint16 modeID_ = 0;
    QString minValue_;
    QString maxValue_;
    QString stepValue_;
    QString defaultValue_;
    QString units_;
    qint16 order_ = 0;
};
