/*
 * Labels that can be dragged onto one another. A left press followed by enough movement starts a
 * drag that carries the label's object name. The label it is dropped on looks that name up among
 * its parent's children, then hands its own index and the widget found to one shared handler,
 * which decides what the drop does.
 */
#include "vantor/mainwindow/SequenceFrame.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

SequenceFrame::SequenceFrame(QWidget* parent) : QLabel(parent)
{
    setAcceptDrops(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setTextFormat(Qt::PlainText);
    SetDragMode(1);
}

int SequenceFrame::Index() const
{
    // The number after the last underscore of the object name: "Frame_3" gives 3, and a name with
    // no number there gives 0.
    return objectName().section(QLatin1Char('_'), -1).toInt();
}

std::function<void(int, QWidget*)>& SequenceFrame::DropHandler()
{
    static std::function<void(int, QWidget*)> handler;
    return handler;
}

QMimeData* SequenceFrame::DragData() const
{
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
    // Cleared before exec(), which returns only when the drag ends, so another drag needs a new
    // press.
    pressed_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData());
    drag->setPixmap(grab());
    drag->exec(Qt::MoveAction);
}

void SequenceFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMimeType)))
        event->acceptProposedAction();
}

void SequenceFrame::dropEvent(QDropEvent* event)
{
    const QString name = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kMimeType)));
    QWidget* source = parentWidget() ? parentWidget()->findChild<QWidget*>(name) : nullptr;
    if (!source)
        return;
    event->acceptProposedAction();
    if (DropHandler())
        DropHandler()(Index(), source);
}
