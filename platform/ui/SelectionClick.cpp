#include "platform/ui/SelectionClick.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QPersistentModelIndex>
#include <QSignalBlocker>

namespace ui {
namespace {

// Keeps the entry last chosen. Entries added above it move its index but
// leave it chosen; the first entries of an empty list are selected by Qt
// and entries removed (the chosen one among them) make Qt pick another:
// neither is a choice of the operator's or the program's.
// Outside these, Qt reports only real changes of the selection.
class SelectionWatcher : public QObject {
public:
    SelectionWatcher(QComboBox* list, std::function<void()> click)
        : QObject(list), list_(list), click_(std::move(click))
    {
        setObjectName(QStringLiteral("SelectionClick"));
        chosen_ = Entry(list->currentIndex());
        connect(list, &QComboBox::currentIndexChanged, this, [this](int index) { Changed(index); });
        if (QAbstractItemModel* model = list->model()) {
            const auto begin = [this] { ++removing_; };
            const auto end = [this] {
                if (removing_ > 0)
                    --removing_;
            };
            connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
            connect(model, &QAbstractItemModel::rowsRemoved, this, end);
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, begin);
            connect(model, &QAbstractItemModel::modelReset, this, end);
            connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { shiftPending_ = true; });
            connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
                // Entries below the chosen one move nothing; the first
                // entries of an empty list are selected by Qt, which is no
                // choice either.
                const bool firstFill = list_->currentIndex() < 0 && list_->count() == last - first + 1;
                if (chosen_.isValid() ? first > chosen_.row() : !firstFill)
                    shiftPending_ = false;
            });
        }
    }

private:
    QModelIndex Entry(int index) const
    {
        if (index < 0 || !list_->model())
            return {};
        return list_->model()->index(index, list_->modelColumn(), list_->rootModelIndex());
    }

    void Changed(int index)
    {
        const QModelIndex now = Entry(index);
        const bool moved = shiftPending_ && (chosen_ == now || !chosen_.isValid());
        shiftPending_ = false;
        chosen_ = now;
        if (removing_ != 0 || moved)
            return;
        // How many Clicks the list has run, for whoever checks the rule.
        setProperty("Clicks", property("Clicks").toInt() + 1);
        click_();
    }

    QComboBox* list_;
    std::function<void()> click_;
    QPersistentModelIndex chosen_;
    int removing_ = 0;
    bool shiftPending_ = false;
};

} // namespace

void OnSelectionClick(QComboBox* list, std::function<void()> click)
{
    if (list && click)
        new SelectionWatcher(list, std::move(click));
}

void ShowNoChoice(QComboBox* list)
{
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(-1);
}

} // namespace ui
