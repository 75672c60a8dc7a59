#pragma once

#include <QString>
#include <QToolBox>

class QListWidget;
class QListWidgetItem;

// The navigation list bar of the main window: groups of large-icon items,
// one group open at a time. Each item has a caption, a key and a picture
// named by its key in the bar's image list (":/vantor/pictures/listbar/").
// A click on an item raises ItemClick with the item's key.
class WindowListBar : public QToolBox {
    Q_OBJECT

public:
    explicit WindowListBar(QWidget* parent = nullptr);

    // Adds a group at the end; returns its index.
    int AddGroup(const QString& caption);
    void AddItem(int group, const QString& caption, const QString& key, const QString& picture);

    // The item with this key, or nullptr.
    QListWidgetItem* Item(const QString& key) const;
    QListWidget* Group(int index) const;
    // The item's key, caption and picture name.
    static QString Key(const QListWidgetItem* item);
    static QString PictureName(const QListWidgetItem* item);

signals:
    void ItemClick(const QString& key);
};
