/*
 * Builds the small tool window shown during a firmware download: a caption, a percent bar and a
 * picture painted in code. The constructor lays everything out once, and each show event centres
 * the window again. Closing it from outside goes through cmdCancel_Click, which raises the shared
 * bAbortDownload flag and then closes the window. Nothing here lowers the flag, so the code that
 * runs a download has to clear it before it starts.
 */
#include "driverlib/transport/FrmDownLoad.h"

#include "platform/ui/CloseAsCancel.h"
#include "platform/ui/Twips.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>

namespace trelix32 {

bool bAbortDownload = false;

namespace {

// A twip is 1/1440 inch, so at 96 dots per inch one pixel is 1440 / 96 = 15 twips.
constexpr int kTwipsPerPixel = 15;


// A chip with an arrow pointing into it: data going into the instrument.
QPixmap DownloadPicture(const QSize& size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.setBrush(QColor(60, 60, 70));
    const QRect chip(w / 4, h / 2, w / 2, h / 3);
    painter.drawRect(chip);
    for (int pin = 0; pin < 4; ++pin) {
        // Cutting the width in five keeps the four pins clear of the corners: a chip 33 pixels
        // wide gets them at offsets 6, 13, 19 and 26.
        const int x = chip.left() + (pin + 1) * chip.width() / 5;
        painter.drawLine(x, chip.bottom(), x, chip.bottom() + h / 10);
    }
    painter.setPen(QPen(QColor(0, 120, 215), 3));
    painter.drawLine(w / 2, h / 12, w / 2, h / 2 - 4);
    painter.drawLine(w / 2 - w / 8, h / 2 - h / 6, w / 2, h / 2 - 4);
    painter.drawLine(w / 2 + w / 8, h / 2 - h / 6, w / 2, h / 2 - 4);
    return picture;
}

} // namespace

FrmDownLoad::FrmDownLoad(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmDownLoad"));
    // Qt deletes the window once it is closed, so a holder needs a guarded pointer, as LoadedForm
    // has.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Download"));
    // Closing it from outside aborts the download, as its Cancel does.
    ui::CloseAsCancel(this, [this] { cmdCancel_Click(); });
    resize(3690 / kTwipsPerPixel, 2580 / kTwipsPerPixel);

    label1_ = new QLabel(QStringLiteral("Download in progress:"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setTextFormat(Qt::PlainText);
    label1_->setGeometry(TwipsRect(330, 1200, 2325, 315));

    percentBar_ = new QProgressBar(this);
    percentBar_->setObjectName(QStringLiteral("SSPPercentBar"));
    percentBar_->setRange(0, 100);
    percentBar_->setValue(0);
    percentBar_->setGeometry(TwipsRect(360, 1650, 2625, 255));

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    const QRect imageRect = TwipsRect(1290, 150, 1005, 780);
    image1_->setGeometry(imageRect);
    image1_->setPixmap(DownloadPicture(imageRect.size()));
}

int FrmDownLoad::FloodPercent() const
{
    return percentBar_->value();
}

void FrmDownLoad::SetFloodPercent(int percent)
{
    percentBar_->setValue(qBound(0, percent, 100));
}

void FrmDownLoad::cmdCancel_Click()
{
    bAbortDownload = true;
    ui::CloseByProgram(this);
}

void FrmDownLoad::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centred on the owner, or on the screen when there is none.
    QRect area;
    if (parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (screen())
        area = screen()->availableGeometry();
    // An owner frame of 800 by 600 at 0,0 and a window of 246 by 172 give the position 399 - 122 =
    // 277, 299 - 85 = 214.
    if (area.isValid())
        move(area.center() - rect().center());
}

} // namespace trelix32
