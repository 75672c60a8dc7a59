/*
 * A modal dialog that edits one text of CurrentTest, its description or its comments, as the
 * caption in PanDialogTitle decides. OK writes the text back and accepts; Cancel sets
 * cancelledByTheOperator_ and rejects. A reject() that comes without that flag while the dialog is
 * visible first reports unsaved text through KeepTheTypedText.
 */
#include "vantor/sequencebar/Comment.h"

#include "platform/ui/CloseAsCancel.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/base/Globals.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Comment::Comment(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Comment"));
    setModal(true);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    PanDialogTitle = new QLabel(this);
    PanDialogTitle->setObjectName(QStringLiteral("PanDialogTitle"));
    // Plain text keeps a caption with markup characters from being read as rich text.
    PanDialogTitle->setTextFormat(Qt::PlainText);
    PanDialogTitle->setFrameShape(QFrame::Panel);
    PanDialogTitle->setFrameShadow(QFrame::Raised);
    PanDialogTitle->setAlignment(Qt::AlignCenter);
    TxtComment = new QPlainTextEdit(this);
    TxtComment->setObjectName(QStringLiteral("TxtComment"));
    TxtComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CmdOk = new QPushButton(QStringLiteral("&OK"), this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    CmdCancel = new QPushButton(QStringLiteral("C&ancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));

    connect(CmdOk, &QPushButton::clicked, this, &Comment::CmdOk_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &Comment::CmdCancel_Click);
    ui::CloseAsCancel(this, [this] { CmdCancel_Click(); });
    connect(TxtComment, &QPlainTextEdit::textChanged, this, &Comment::LimitTypedText);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdOk);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PanDialogTitle);
    layout->addWidget(TxtComment);
    layout->addLayout(buttons);
    resize(420, 240);
}

void Comment::LimitTypedText()
{
    const QString text = TxtComment->toPlainText();
    // Only typing is limited: a longer text set by the caller stays whole,
    // but it cannot grow.
    if (text.size() > MaxTypedLength && text.size() > lastText_.size()) {
        // Without the blocker, setPlainText would call this method again from inside itself.
        // lastText_ stays as it is, since the box is back to that text.
        const QSignalBlocker block(TxtComment);
        TxtComment->setPlainText(lastText_);
        TxtComment->moveCursor(QTextCursor::End);
        return;
    }
    lastText_ = text;
}

bool Comment::EditsTheDescription() const
{
    // The caption is the only switch between the two texts, in any letter case, so rewording it
    // can send the text to the other field.
    return PanDialogTitle->text().toUpper().contains(QLatin1String("DESCRIPTION"));
}

void Comment::CmdOk_Click()
{
    // With no current test nothing is stored, yet the dialog still closes as accepted.
    if (CurrentTest) {
        const QString text = TxtComment->toPlainText();
        if (EditsTheDescription()) {
            // The description is saved with the test: a new one is a change
            // the close and the other commands offer to save.
            if (text != CurrentTest->Description())
                TestChanged = true;
            CurrentTest->SetDescription(text);
        } else
            CurrentTest->SetCOMMENTS(text);
    }
    accept();
}

void Comment::CmdCancel_Click()
{
    // Set before reject(), which reads it to tell a deliberate cancel from any other closing.
    cancelledByTheOperator_ = true;
    reject();
}

void Comment::reject()
{
    // A dialog that is not showing has no typing to report, so rejecting it leaves no note.
    if (!cancelledByTheOperator_ && isVisible())
        KeepTheTypedText();
    QDialog::reject();
}

void Comment::KeepTheTypedText() const
{
    const bool description = EditsTheDescription();
    const QString text = TxtComment->toPlainText();
    // Without a test the saved text counts as empty, so whatever is in the box gets reported.
    const QString saved = !CurrentTest ? QString() : description ? CurrentTest->Description() : CurrentTest->COMMENTS();
    if (text == saved)
        return;
    // The three values go in through one arg call, so a "%1" typed by the operator is not replaced
    // in turn.
    const QString note = QStringLiteral("The %1 window was taken down before its OK: the text typed in it was not "
                                        "saved as the %2: \"%3\"")
                             .arg(PanDialogTitle->text(),
                                  description ? QStringLiteral("description") : QStringLiteral("comment"), text);
    // The note is passed as an argument, not as the format, because typed text may hold percent
    // signs.
    qWarning("%s", qPrintable(note));
    if (RunInItsPress())
        AddToRunRecord(note);
}
