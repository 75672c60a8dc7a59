/*
 * Builds a small fixed-size window with a progress bar, three labels and a Cancel button. The
 * constructor only lays the controls out; callers reach them through the accessors to show
 * progress. The button and closing the window both end in raising bCancel, and nothing here stops
 * any work by itself.
 */
#include "driverlib/transport/frmProgress.h"

#include "platform/ui/CloseAsCancel.h"
#include "platform/ui/Twips.h"

#include "driverlib/transport/VisaTxRX.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace trelix32 {
namespace {

constexpr int kTwipsPerPixel = 15;


QLabel* BoldLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain text keeps a caption that happens to contain markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(geometry);
    return label;
}

} // namespace

frmProgress::frmProgress(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Whole pixels by integer division: 5835 by 2265 twips become 389 by 151.
    setFixedSize(5835 / kTwipsPerPixel, 2265 / kTwipsPerPixel);

    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    QFont buttonFont(QStringLiteral("MS Sans Serif"));
    buttonFont.setPointSizeF(8.25);
    buttonFont.setBold(true);
    cmdCancel_->setFont(buttonFont);
    cmdCancel_->setGeometry(TwipsRect(3900, 1860, 1215, 315));
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { bCancel = true; });
    // Closing it is its Cancel: the caller unloads it.
    ui::CloseAsCancel(this, [this] { bCancel = true; });

    pgbWarmup_ = new QProgressBar(this);
    pgbWarmup_->setObjectName(QStringLiteral("pgbWarmup"));
    pgbWarmup_->setTextVisible(false);
    pgbWarmup_->setGeometry(TwipsRect(315, 1350, 5055, 165));

    lblElapsedTime_ = BoldLabel(this, "lblElapsedTime", TwipsRect(2955, 1035, 2610, 225));
    lblTotalTime_ = BoldLabel(this, "lblTotalTime", TwipsRect(360, 1020, 2265, 225));
    lblWarmup_ = BoldLabel(this, "lblWarmup", TwipsRect(660, 210, 4215, 585));
    lblWarmup_->setAlignment(Qt::AlignCenter);
    lblWarmup_->setWordWrap(true);
}

// The leading :: picks the global function; without it the call would find this method again and
// recurse without end.
void frmProgress::WNDCENTER(QWidget* window)
{
    ::WNDCENTER(window);
}

} // namespace trelix32
