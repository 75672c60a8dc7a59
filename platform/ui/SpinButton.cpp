/*
 * Turns a spin box into a pair of arrows that only emit signals, with a field showing text set by
 * the owner. The inherited value stays at 0, and the text overrides answer from the stored string.
 */
#include "platform/ui/SpinButton.h"

#include <QLineEdit>
#include <QPalette>

namespace ui {

SpinButton::SpinButton(QWidget* parent) : QSpinBox(parent)
{
    setRange(0, 0);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lineEdit()->setReadOnly(true);
    // Black on white whatever colours the panel it sits in gives its
    // children.
    QPalette colours = palette();
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        colours.setColor(role, Qt::black);
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
}

void SpinButton::SetShownText(const QString& text)
{
    // The field is compared as well, so text that differs from the stored string is put back.
    if (text == shown_ && lineEdit()->text() == text)
        return;
    shown_ = text;
    lineEdit()->setText(text);
}

void SpinButton::stepBy(int steps)
{
    // Only the sign counts: a page step of 10 emits one signal.
    if (steps > 0)
        emit SpunUp();
    else if (steps < 0)
        emit SpunDown();
}

QAbstractSpinBox::StepEnabled SpinButton::stepEnabled() const
{
    // The owner keeps the value within its range.
    return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

QString SpinButton::textFromValue(int) const
{
    // Whenever the base class rewrites the field, it gets the owner's text instead of 0.
    return shown_;
}

int SpinButton::valueFromText(const QString&) const
{
    return value();
}

QValidator::State SpinButton::validate(QString& input, int&) const
{
    return input == shown_ ? QValidator::Acceptable : QValidator::Invalid;
}

} // namespace ui
