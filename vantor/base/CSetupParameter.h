#pragma once

#include <QString>
#include <QVariant>
#include <cstddef>
#include <type_traits>

// One setting of the settings file, held as text: its key (Name), the
// section it was read from and its value. A setter takes a value of any
// simple kind and keeps its text form (a number 9600 becomes "9600"). Numbers
// and text literals have their own overloads, so 0 stays a number and never
// becomes a null text pointer.
class CSetupParameter {
public:
    QString Name() const { return name_; }
    void SetName(const QVariant& name);
    void SetName(const QString& name) { name_ = name; }
    template <std::size_t N>
    void SetName(const char (&name)[N]) { name_ = QString::fromUtf8(name); }
    template <typename Number>
        requires std::is_arithmetic_v<Number>
    void SetName(Number name) { SetName(QVariant::fromValue(name)); }

    QString Section() const { return section_; }
    void SetSection(const QVariant& section);
    void SetSection(const QString& section) { section_ = section; }
    template <std::size_t N>
    void SetSection(const char (&section)[N]) { section_ = QString::fromUtf8(section); }
    template <typename Number>
        requires std::is_arithmetic_v<Number>
    void SetSection(Number section) { SetSection(QVariant::fromValue(section)); }

    QString Value() const { return value_; }
    void SetValue(const QVariant& value);
    void SetValue(const QString& value) { value_ = value; }
    template <std::size_t N>
    void SetValue(const char (&value)[N]) { value_ = QString::fromUtf8(value); }
    template <typename Number>
        requires std::is_arithmetic_v<Number>
    void SetValue(Number value) { SetValue(QVariant::fromValue(value)); }

    // The text a setter stores for a value: numbers in decimal with "."
    // (doubles with up to 15 significant digits), "True"/"False" for a
    // Boolean, an empty text for an empty value.
    static QString TextOf(const QVariant& value);

private:
    QString name_;
    QString section_;
    QString value_;
};
