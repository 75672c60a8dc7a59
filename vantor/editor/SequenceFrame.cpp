/*
 * Implements a label that shows a value, lays out its own bar and spin button, and can be dragged
 * onto another such label. A left press is remembered, a long enough move starts a drag carrying
 * the frame's object name, and the drop turns that name back into a widget. The drop itself
 * changes nothing here: it goes to one handler shared by all frames.
 */
#include "vantor/editor/SequenceFrame.h"

#include "platform/ui/SpinButton.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

SequenceFrame::SequenceFrame(QWidget* parent) : QLabel(parent)
{
    setAcceptDrops(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setTextFormat(Qt::PlainText);
    SetDragMode(1);
}

void SequenceFrame::ArrangeParts()
{
    const QString index = QString::number(Index());
    QWidget* bar = findChild<QWidget*>(QStringLiteral("seqPanel_") + index, Qt::FindDirectChildrenOnly);
    QWidget* spin = findChild<QWidget*>(QStringLiteral("SeqSpin_") + index, Qt::FindDirectChildrenOnly);
    const QRect inside = contentsRect();
    // QRect::right() is the last pixel inside, so one is added to get an exclusive edge that
    // widths can be subtracted from.
    int right = inside.right() + 1;
    if (spin) {
        // Wide enough for the arrows, and for the value the spin button
        // shows (at most a third of the frame).
        int width = std::clamp(inside.height() + 4, 18, 24);
        // The arrows take 18 to 24 pixels: an inner height of 10 gives 18, one of 30 gives 24. The
        // shown value's text width plus 10 is added to that.
        if (const auto* button = qobject_cast<const ui::SpinButton*>(spin))
            width += std::min(button->fontMetrics().horizontalAdvance(button->ShownText()) + 10, inside.width() / 3);
        spin->setGeometry(right - width, inside.top(), width, inside.height());
        spin->raise();
        right -= width + 2;
    }
    if (bar) {
        const int captionEnd = inside.left() + std::max(0, indent()) + 2 +
                               fontMetrics().horizontalAdvance(text()) + 6;
        // The bar keeps room for a whole "100%"; in a frame too narrow for
        // the caption as well, it covers the caption's end.
        const int least = fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8;
        // The bar starts after the caption but no further left than a third of the frame. With
        // inner width 300 from 0, right 270 and least 40, a caption ending at 80 gives 100, one
        // ending at 150 gives 150, and one ending at 250 is limited to 230.
        const int left = std::min(std::max(captionEnd, inside.left() + inside.width() / 3), right - least);
        bar->setGeometry(left, inside.top() + 1, std::max(0, right - left), std::max(2, inside.height() - 2));
    }
}

void SequenceFrame::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    ArrangeParts();
}

int SequenceFrame::Index() const
{
    // The index is the text after the last underscore, so SeqFrame_3 gives 3; a name without a
    // number there gives 0.
    return objectName().section(QLatin1Char('_'), -1).toInt();
}

std::function<void(int, QWidget*)>& SequenceFrame::DropHandler()
{
    static std::function<void(int, QWidget*)> handler;
    return handler;
}

QMimeData* SequenceFrame::DragData() const
{
    // The caller owns the result; in mouseMoveEvent the QDrag takes it over through setMimeData.
    auto* data = new QMimeData();
    data->setData(QString::fromLatin1(kMimeType), objectName().toUtf8());
    return data;
}

void SequenceFrame::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    pressPosition_ = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void SequenceFrame::mouseMoveEvent(QMouseEvent* event)
{
    // Only frames in automatic drag mode can be dragged.
    if (!pressed_ || DragMode() != 1 || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - pressPosition_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which does not return until the drag ends, so one press starts at most
    // one drag.
    pressed_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData());
    drag->setPixmap(grab());
    drag->exec(Qt::MoveAction);
}

void SequenceFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Without this acceptance Qt sends no drop event to the frame.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMimeType)))
        event->acceptProposedAction();
}

void SequenceFrame::dropEvent(QDropEvent* event)
{
    const QString name = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kMimeType)));
    // The search covers only widgets below this frame's parent, so a name from elsewhere that has
    // no match here is ignored.
    QWidget* source = parentWidget() ? parentWidget()->findChild<QWidget*>(name) : nullptr;
    if (!source)
        return;
    event->acceptProposedAction();
    if (DropHandler())
        DropHandler()(Index(), source);
}
