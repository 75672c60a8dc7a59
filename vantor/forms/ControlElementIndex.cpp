/*
 * Keeps a lookup table of the named widgets under one window while a guard object is alive, so
 * that repeated finds need no walk of the tree. An application-wide event filter only queues added
 * widgets; a lookup first works the queue in, then checks its hit against the widget's present
 * name and place, and has the table rebuilt if the entry no longer fits. An empty optional sends
 * the caller to its own walk, while a null pointer or an empty list is a final answer.
 */
#include "vantor/forms/ControlElementIndex.h"

#include "vantor/forms/ControlArray.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

namespace {

struct Named {
    QPointer<QWidget> widget;
    // Two widgets with one name: which one a walk finds depends on where
    // they sit, so the name is left to the walk.
    bool unique = true;
};

struct ArrayElements {
    std::map<int, QPointer<QWidget>> elements;
    bool unique = true;
};

// More widgets added than this between two looks: making the index again
// costs less than taking each in.
constexpr std::size_t kMostAdded = 256;

bool IsUnder(const QObject* root, const QObject* widget)
{
    for (const QObject* above = widget->parent(); above; above = above->parent())
        if (above == root)
            return true;
    return false;
}

// The one open index. It hears of every widget added in the application: a
// ChildAdded reaches the application's filters whatever its receiver.
class OpenIndex : public QObject {
public:
    explicit OpenIndex(QWidget* window) : root(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && !stale) {
            // The child may still be under construction here, without its final type or name, so
            // only a pointer is queued and Refresh reads the rest.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child && child->isWidgetType()) {
                // The 257th widget since the last look marks the table stale; after that nothing
                // is queued, as the rebuild finds the widgets itself.
                if (added.size() < kMostAdded)
                    added.emplace_back(child);
                else
                    stale = true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    // Brings the index up to date before a look.
    void Refresh()
    {
        if (stale) {
            names.clear();
            arrays.clear();
            added.clear();
            for (QWidget* widget : root->findChildren<QWidget*>())
                Enter(widget);
            stale = false;
            return;
        }
        // Taken out first: the loop walks its own list whatever the filter
        // hears meanwhile.
        std::vector<QPointer<QObject>> pending;
        pending.swap(added);
        for (const QPointer<QObject>& object : pending) {
            auto* widget = qobject_cast<QWidget*>(object.data());
            if (!widget || !IsUnder(root, widget))
                continue;
            Enter(widget);
            // A subtree moved in as a whole reports only its top widget, so its contents are
            // entered here. A widget met twice this way is ignored by Take.
            for (QWidget* inside : widget->findChildren<QWidget*>())
                Enter(inside);
        }
    }

    bool StillNamed(const QWidget* widget, const QString& name) const
    {
        // A rename or a move out of the window leaves the old entry in the table, so an entry
        // counts only while this holds.
        return widget->objectName() == name && IsUnder(root, widget);
    }

    QPointer<QWidget> root;
    int depth = 0;
    bool stale = true;
    QHash<QString, Named> names;
    QHash<QString, ArrayElements> arrays;
    std::vector<QPointer<QObject>> added;

private:
    // `widget` in `slot`: a second live widget of the name makes it not unique.
    void Take(QPointer<QWidget>& slot, QWidget* widget, const QString& name, bool& unique)
    {
        if (slot == widget)
            return;
        // A slot whose widget was deleted, renamed or moved away is free for the new one.
        // Otherwise the name is doubled and stays marked so until a rebuild.
        if (slot && StillNamed(slot, name))
            unique = false;
        else
            slot = widget;
    }

    void Enter(QWidget* widget)
    {
        const QString name = widget->objectName();
        if (name.isEmpty())
            return;
        Named& named = names[name];
        Take(named.widget, widget, name, named.unique);
        QStringView array;
        // A widget "Name_3" is entered under its full name and also as element 3 of "Name". One
        // doubled element makes the whole array not unique.
        const int index = ElementIndex(name, &array);
        if (index < 0)
            return;
        ArrayElements& elements = arrays[array.toString()];
        Take(elements.elements[index], widget, name, elements.unique);
    }
};

OpenIndex*& Current()
{
    static OpenIndex* open = nullptr;
    return open;
}

OpenIndex* IndexOf(const QWidget* root)
{
    OpenIndex* open = Current();
    // The window may be destroyed while its guard lives; the null root then stops lookups before
    // Refresh would use it.
    if (!open || !open->root || open->root.data() != root)
        return nullptr;
    return open;
}

} // namespace

ControlElementIndex::ControlElementIndex(QWidget* root)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!root || !application)
        return;
    OpenIndex*& open = Current();
    if (!open) {
        open = new OpenIndex(root);
        application->installEventFilter(open);
    } else if (open->root.data() != root) {
        // Only one window is indexed at a time: a guard for another opens nothing, and lookups
        // there walk the tree.
        return;
    }
    ++open->depth;
    opened_ = true;
}

ControlElementIndex::~ControlElementIndex()
{
    if (!opened_)
        return;
    OpenIndex*& open = Current();
    // Two nested guards bring the depth to 2; the end of the inner one leaves 1 and keeps the
    // table, the end of the outer one closes it.
    if (--open->depth > 0)
        return;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(open);
    delete open;
    open = nullptr;
}

std::optional<QWidget*> ControlElementIndex::Find(const QWidget* root, const QString& name)
{
    OpenIndex* open = IndexOf(root);
    if (!open)
        return std::nullopt;
    for (int look = 0; look < 2; ++look) {
        open->Refresh();
        const auto known = open->names.constFind(name);
        if (known == open->names.cend())
            return nullptr;
        if (!known->unique)
            return std::nullopt;
        if (known->widget.isNull())
            return nullptr;
        if (open->StillNamed(known->widget, name))
            return known->widget.data();
        // The entry is outdated, so the second look starts with a full rebuild.
        open->stale = true;
    }
    return std::nullopt;
}

std::optional<std::vector<QWidget*>> ControlElementIndex::Elements(const QWidget* root, QStringView array)
{
    OpenIndex* open = IndexOf(root);
    if (!open)
        return std::nullopt;
    for (int look = 0; look < 2; ++look) {
        open->Refresh();
        const auto known = open->arrays.constFind(array.toString());
        if (known == open->arrays.cend())
            return std::vector<QWidget*>{};
        if (!known->unique)
            return std::nullopt;
        std::vector<QWidget*> elements;
        bool moved = false;
        // The map runs in ascending order of n, so the front of the result is the lowest element,
        // as LowestElement expects. Deleted elements are skipped.
        for (const auto& [n, element] : known->elements) {
            if (element.isNull())
                continue;
            const QString objectName = element->objectName();
            QStringView name;
            if (ElementIndex(objectName, &name) != n || name != array || !IsUnder(open->root, element)) {
                // One entry that no longer fits discards the partial list and leads to a rebuild.
                moved = true;
                break;
            }
            elements.push_back(element.data());
        }
        if (!moved)
            return elements;
        open->stale = true;
    }
    return std::nullopt;
}
