#include "vantor/forms/StatusBarPanel.h"

#include "vantor/forms/Pictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

StatusBarPanel::StatusBarPanel(int index, const QString& key, const QString& text, int widthPixels,
                               QWidget* parent)
    : QFrame(parent), index_(index), key_(key), picture_label_(new QLabel(this)),
      text_label_(new QLabel(this))
{
    setObjectName(key.isEmpty() ? QStringLiteral("sbStatusBar_Panel_%1").arg(index) : key);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 1, 3, 1);
    layout->setSpacing(4);
    layout->addWidget(picture_label_);
    layout->addWidget(text_label_, 1);
    picture_label_->hide();
    text_label_->setTextFormat(Qt::PlainText);
    text_label_->setText(text);
    if (widthPixels > 0) {
        setFixedWidth(widthPixels);
    } else {
        // The spring panel takes what the others leave: a long hint is cut at
        // the window's edge instead of widening the window.
        text_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    setFrameShape(QFrame::Panel);
    SetBevel(1);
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
}

void StatusBarPanel::SetBevel(int bevel)
{
    bevel_ = bevel;
    setFrameShadow(bevel == 2 ? QFrame::Raised : QFrame::Sunken);
    setFrameShape(bevel == 0 ? QFrame::NoFrame : QFrame::Panel);
}

void StatusBarPanel::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Clicked(key_);
}
