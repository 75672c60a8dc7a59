#pragma once

#include "vantor/model/TestHeldByAWindow.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Edits the description or the comments of the current test: OK stores the
// text as the description when the title holds "DESCRIPTION" (any case),
// else as the comments. While it lives the test is its to write. Taken down
// by the program (a stop, the close) rather than by the operator, it keeps
// the text typed in it: the log says it, and the run's record when a run
// is under way.
class Comment : public QDialog {
    Q_OBJECT
public:
    explicit Comment(QWidget* parent = nullptr);

    // The most characters the operator can type.
    static constexpr int MaxTypedLength = 255;

    QLabel* PanDialogTitle = nullptr;
    QPlainTextEdit* TxtComment = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;

    void reject() override;

private:
    void CmdOk_Click();
    void CmdCancel_Click();
    bool EditsTheDescription() const;
    void KeepTheTypedText() const;
    void LimitTypedText();
    QString lastText_;
    bool cancelledByTheOperator_ = false;
    TestHeldByAWindow held_;
};
