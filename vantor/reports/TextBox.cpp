/*
 * Two Qt text widgets that limit the length of typed text while leaving texts set by the program
 * whole. The single-line box refuses an edit through a validator; the multi-line box lets the edit
 * happen, then puts back last_, the last accepted text. SetText breaks long lines for display and
 * keeps the full text in whole_, which Text() prefers.
 */
#include "vantor/reports/TextBox.h"

#include <QValidator>
#include <limits>

namespace {

// Refuses typed or pasted text past the limit; texts the program sets are
// not validated by the line edit.
class LengthValidator : public QValidator {
public:
    LengthValidator(const int* maxLength, QObject* parent) : QValidator(parent), maxLength_(maxLength) {}
    State validate(QString& text, int&) const override
    {
        return *maxLength_ > 0 && text.size() > *maxLength_ ? Invalid : Acceptable;
    }

private:
    const int* maxLength_;
};

} // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    // The line edit's own limit (32767) would cut a longer stored value as
    // it is shown; only the validator limits typing.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    // The validator gets the address of maxLength_, not its value, so a later SetMaxLength applies
    // to the next edit.
    setValidator(new LengthValidator(&maxLength_, this));
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = toPlainText();
        // Only growth is undone: with a limit of 10 and 15 characters set, deleting one is
        // accepted but typing a 16th is not.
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
    QString text = whole_.isEmpty() ? toPlainText() : whole_;
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void MultiLineTextBox::SetText(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString shown;
    bool cut = false;
    for (qsizetype from = 0; from <= lines.size();) {
        qsizetype end = lines.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = lines.size();
        // A line of 2500 gives pieces of 1000, 1000 and 500; "piece == from" lets an empty line
        // through once.
        for (qsizetype piece = from; piece < end || piece == from; piece += kLaidOutLine) {
            if (piece > from) {
                shown += QLatin1Char('\n');
                cut = true;
            }
            shown += QStringView(lines).mid(piece, qMin<qsizetype>(kLaidOutLine, end - piece));
        }
        if (end < lines.size())
            shown += QLatin1Char('\n');
        from = end + 1;
    }
    const QString whole = cut ? lines : QString();
    if (shown == toPlainText() && whole == whole_)
        return;
    programSet_ = true;
    // Must precede setPlainText, which raises Change before it returns: a handler calling Text()
    // then gets the new text.
    whole_ = whole;
    setReadOnly(cut);
    setPlainText(shown);
    programSet_ = false;
}
