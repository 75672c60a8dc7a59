#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

// A text box whose MaxLength limits only what the operator types: a text the
// program sets is kept whole, so showing a stored value never cuts it (the
// change handlers write the shown text back). Change is raised for every
// change of the text, by the operator or by the program.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = length; }

signals:
    void Change();

private:
    int maxLength_ = 0; // 0: no limit
};

// The several-line form (a text box with MultiLine and a vertical bar).
class MultiLineTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = length; }
    // Lines end with CR LF, as the stored texts have them.
    QString Text() const;
    // Raises Change only when the text differs from what the box holds;
    // CR LF, CR and LF each break a line.
    //
    // A line longer than kLaidOutLine is shown cut into pieces of that
    // length, one to a paragraph: the box lays out only the paragraphs in
    // view, while one line of a megabyte, broken anywhere, costs a layout
    // that grows with the square of its length. The box is then read-only
    // (no one edits such a text in a box) and Text() gives the text whole.
    void SetText(const QString& text);

    static constexpr int kLaidOutLine = 1000;

signals:
    void Change();

private:
    int maxLength_ = 0;
    QString last_;
    bool programSet_ = false;
    // The text set, while it is shown in pieces; empty otherwise.
    QString whole_;
};
