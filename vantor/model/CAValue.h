#pragma once

#include <QString>

// One allowed value of a general parameter: a single text, stored as given.
class CAValue {
public:
    QString Value() const { return value_; }
    void SetValue(const QString& value) { value_ = value; }

private:
    QString value_;
};
