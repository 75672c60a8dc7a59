#pragma once

#include "vantor/model/TestHeldByAWindow.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Edits the description or the comments of the current test: OK stores the
// text as the description when the title holds "DESCRIPTION" (any case),
// else as the comments. While it lives the test is its to write.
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

private:
    void CmdOk_Click();
    void LimitTypedText();
    QString lastText_;
    TestHeldByAWindow held_;
};
