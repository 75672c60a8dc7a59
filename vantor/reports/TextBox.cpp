#include "vantor/reports/TextBox.h"

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typing past the limit is refused; what the program set stays.
        if (maxLength_ > 0 && text.size() > maxLength_ && text.size() > last_.size()) {
            const int cursor = cursorPosition() - (text.size() - last_.size());
            setText(last_);
            setCursorPosition(qMax(0, cursor));
        }
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        last_ = text;
        emit Change();
    });
}

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = toPlainText();
        if (!programSet_ && maxLength_ > 0 && text.size() > maxLength_ && text.size() > last_.size()) {
            programSet_ = true;
            setPlainText(last_);
            programSet_ = false;
            moveCursor(QTextCursor::End);
            return;
        }
        if (text == last_)
            return;
        last_ = text;
        emit Change();
    });
}

QString MultiLineTextBox::Text() const
{
    QString text = toPlainText();
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void MultiLineTextBox::SetText(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lines == toPlainText())
        return;
    programSet_ = true;
    setPlainText(lines);
    programSet_ = false;
}
