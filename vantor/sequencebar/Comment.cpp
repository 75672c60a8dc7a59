#include "vantor/sequencebar/Comment.h"

#include "platform/ui/CloseAsCancel.h"
#include "vantor/model/CTestInfo.h"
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
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui::CloseAsCancel(this, [this] { reject(); });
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
        const QSignalBlocker block(TxtComment);
        TxtComment->setPlainText(lastText_);
        TxtComment->moveCursor(QTextCursor::End);
        return;
    }
    lastText_ = text;
}

void Comment::CmdOk_Click()
{
    if (CurrentTest) {
        const QString text = TxtComment->toPlainText();
        if (PanDialogTitle->text().toUpper().contains(QLatin1String("DESCRIPTION"))) {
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
