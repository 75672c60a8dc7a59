/*
 * Shows one status-bar panel with two child labels, which it places itself instead of using a
 * layout. What changes the room or the picture (a resize, a new picture, a new bevel) ends in
 * PlaceContents; a new text does not, because the text label's size does not depend on what it
 * holds. A left press goes out as Clicked with the panel's key.
 */
#include "vantor/forms/StatusBarPanel.h"

#include "vantor/forms/Pictures.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

StatusBarPanel::StatusBarPanel(int index, const QString& key, const QString& text, int widthPixels,
                               QWidget* parent)
    : QFrame(parent), index_(index), key_(key), picture_label_(new QLabel(this)),
      text_label_(new QLabel(this))
{
    setObjectName(key.isEmpty() ? QStringLiteral("sbStatusBar_Panel_%1").arg(index) : key);
    picture_label_->hide();
    text_label_->setTextFormat(Qt::PlainText);
    text_label_->setText(text);
    if (widthPixels > 0)
        setFixedWidth(widthPixels);
    // The spring panel (no width of its own) takes what the others leave: a
    // long hint is cut at the window's edge instead of widening the window.
    setSizePolicy(widthPixels > 0 ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFrameShape(QFrame::Panel);
    SetBevel(1);
    PlaceContents();
}

void StatusBarPanel::PlaceContents()
{
    constexpr int kMarginX = 3;
    constexpr int kMarginY = 1;
    constexpr int kSpacing = 4;
    const QRect inside = contentsRect().adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    int left = inside.left();
    // isHidden reads the label's own flag. isVisible would also be false while the window is not
    // shown yet, and the picture would get no room.
    if (!picture_label_->isHidden()) {
        const QSize picture = picture_label_->pixmap().size().boundedTo(inside.size());
        picture_label_->setFixedSize(picture);
        picture_label_->move(left, inside.top() + (inside.height() - picture.height()) / 2);
        left += picture.width() + kSpacing;
    }
    // QRect::right() is left + width - 1, hence the + 1: with `inside` from 3 to 96 and a picture
    // 16 wide, left is 23 and the text gets 74 pixels.
    text_label_->setFixedSize(std::max(0, inside.right() + 1 - left), std::max(0, inside.height()));
    text_label_->move(left, inside.top());
}

void StatusBarPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    PlaceContents();
}

QString StatusBarPanel::Text() const
{
    return text_label_->text();
}

void StatusBarPanel::SetText(const QString& text)
{
    text_label_->setText(text);
}

void StatusBarPanel::SetPicture(int number)
{
    picture_ = number;
    const QPixmap picture = number ? LoadResPicture(number) : QPixmap();
    picture_label_->setPixmap(picture);
    picture_label_->setVisible(!picture.isNull());
    PlaceContents();
}

void StatusBarPanel::SetBevel(int bevel)
{
    bevel_ = bevel;
    setFrameShadow(bevel == 2 ? QFrame::Raised : QFrame::Sunken);
    // The frame's width is part of what contentsRect leaves out, so the labels are placed again
    // after this.
    setFrameShape(bevel == 0 ? QFrame::NoFrame : QFrame::Panel);
    PlaceContents();
}

void StatusBarPanel::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Clicked(key_);
}
