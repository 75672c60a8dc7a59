/*
 * Builds a tool box whose pages are icon lists and turns clicks in them into one signal that
 * carries the clicked item's key. A group must be added before its items, since AddItem finds the
 * list by the index AddGroup returned. Key and picture name are stored as data on the item, where
 * the search and the click handler read the key back.
 */
#include "vantor/mainwindow/WindowViewsListBar.h"

#include <QIcon>
#include <QListWidget>

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;

} // namespace

WindowListBar::WindowListBar(QWidget* parent) : QToolBox(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
}

int WindowListBar::AddGroup(const QString& caption)
{
    auto* list = new QListWidget(this);
    // count() is read before addItem, so the number in the name equals the index returned below.
    // The bar's own object name must be set by then to become the prefix.
    list->setObjectName(objectName() + QStringLiteral("_Group_%1").arg(count()));
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(false);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setIconSize(QSize(32, 32));
    list->setGridSize(QSize(150, 64));
    list->setWordWrap(true);
    list->setSpacing(2);
    list->setFrameShape(QFrame::NoFrame);
    list->setBackgroundRole(QPalette::Dark);
    list->setAutoFillBackground(true);
    list->viewport()->setBackgroundRole(QPalette::Dark);
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit ItemClick(Key(item)); });
    return addItem(list, caption);
}

void WindowListBar::AddItem(int group, const QString& caption, const QString& key, const QString& picture)
{
    QListWidget* list = Group(group);
    if (!list)
        return;
    // Constructing the item with the list as parent appends it there, and the list owns it.
    auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/vantor/pictures/listbar/%1.png").arg(picture)), caption,
                                     list);
    item->setData(kKeyRole, key);
    item->setData(kPictureRole, picture);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    item->setForeground(QColor(Qt::white));
}

// Searches the groups in order, so of two items with the same key the first is returned.
QListWidgetItem* WindowListBar::Item(const QString& key) const
{
    for (int g = 0; g < count(); ++g) {
        QListWidget* list = Group(g);
        for (int i = 0; list && i < list->count(); ++i)
            if (Key(list->item(i)) == key)
                return list->item(i);
    }
    return nullptr;
}

QListWidget* WindowListBar::Group(int index) const
{
    return qobject_cast<QListWidget*>(widget(index));
}

QString WindowListBar::Key(const QListWidgetItem* item)
{
    return item ? item->data(kKeyRole).toString() : QString();
}

QString WindowListBar::PictureName(const QListWidgetItem* item)
{
    return item ? item->data(kPictureRole).toString() : QString();
}
