#include "vantor/base/frmProgress.h"

#include "platform/ui/CloseAsCancel.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pulse1.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* BoldLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

frmProgress::frmProgress(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    // Without the focus: a question asked while it shows belongs to it and
    // comes above it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    BelongToMainWindow();

    lblWarmup = BoldLabel(QStringLiteral("lblWarmup"), QString(), this);
    lblWarmup->setAlignment(Qt::AlignCenter);
    lblTotalTime = BoldLabel(QStringLiteral("lblTotalTime"), QString(), this);
    lblElapsedTime = BoldLabel(QStringLiteral("lblElapsedTime"), QString(), this);
    pgbWarmup = new QProgressBar(this);
    pgbWarmup->setObjectName(QStringLiteral("pgbWarmup"));
    pgbWarmup->setTextVisible(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    QFont font = cmdCancel->font();
    font.setBold(true);
    cmdCancel->setFont(font);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { bCancel = true; });
    // Closing it is its Cancel: the caller's loop unloads it.
    ui::CloseAsCancel(this, [this] { bCancel = true; });

    Load();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWarmup);
    layout->addWidget(lblTotalTime);
    layout->addWidget(lblElapsedTime);
    layout->addWidget(pgbWarmup);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    // The elapsed time changes every second: a label of fixed size repaints
    // itself without laying out the window again.
    const QMargins margins = layout->contentsMargins();
    lblElapsedTime->setFixedSize(width() - margins.left() - margins.right(), lblElapsedTime->sizeHint().height());
}

void frmProgress::BelongToMainWindow()
{
    // It stays above the main window, not above every other window.
    QWidget* owner = Pulse1.data();
    if (owner && !parentWidget() && !isVisible())
        setParent(owner, windowFlags());
}

void frmProgress::Load()
{
    BelongToMainWindow();
    bCancel = false;
    lblWarmup->clear();
    lblTotalTime->setText(QStringLiteral("Total"));
    lblElapsedTime->setText(QStringLiteral("Total"));
    pgbWarmup->reset();
}
