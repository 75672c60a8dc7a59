#pragma once

#include <QString>
#include <stdexcept>

// A run-time error with the classic error number (5 invalid argument,
// 9 subscript out of range, 13 type mismatch, 91 no object, 429 cannot create
// object, 438 no such member, 457 duplicate key, 53 file not found, ...).
class VbError : public std::runtime_error {
public:
    explicit VbError(int number, const QString& description = QString());

    int Number() const { return number_; }
    QString Description() const { return description_; }

private:
    int number_;
    QString description_;
};

// The standard text of an error number ("Subscript out of range", ...).
QString VbErrorText(int number);

// Runs one statement "with errors ignored": a VbError raised inside is
// swallowed and the caller goes on with its next statement. Anything else
// (a real bug) still propagates. Returns true when the statement completed.
template <typename Statement>
bool SkipOnError(Statement&& statement)
{
    try {
        statement();
        return true;
    } catch (const VbError&) {
        return false;
    }
}
