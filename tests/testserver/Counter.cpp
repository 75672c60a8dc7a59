/*
 * Implements the test server's Counter, whose members change its count, edit arguments in place or
 * throw.
 */
#include "Counter.h"

#include "common/VbError.h"

int Counter::Add(int step)
{
    // Stored before the signal, so a slot reading Count sees the new value.
    count_ += step;
    emit Changed(count_);
    return count_;
}

QString Counter::Describe(const QString& prefix, double value) const
{
    return prefix + QLatin1Char(':') + QString::number(value);
}

bool Counter::Grow(int& number, QString& text)
{
    number *= 2;
    text += label_;
    return true;
}

void Counter::Shout(QVariant& value)
{
    value = value.toString().toUpper();
}

void Counter::Fail(int number)
{
    throw VbError(number, QStringLiteral("Counter failed on purpose"));
}
