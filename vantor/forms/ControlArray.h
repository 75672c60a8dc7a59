#pragma once

#include "vantor/forms/ControlElementIndex.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <type_traits>

class QLineEdit;
class QObject;

// Control arrays of the main window. Element n of array Name is the widget
// whose objectName is "Name_n". A new element is made once, hidden, as a copy
// of the lowest-numbered element (same container, place, size, caption or
// text, font, colours and Tag) and is then kept and reused by later builds.

// The index n of an element's objectName "Name_n" (n one or more digits),
// with `array` set to its Name (a view into `objectName`); -1 for a name of
// another form.
int ElementIndex(QStringView objectName, QStringView* array = nullptr);

// The element, or nullptr when it has not been made.
QWidget* ControlElement(const QWidget* root, const QString& name, int index);

// The lowest-numbered element and its index (nullptr when the array has none).
QWidget* LowestElement(const QWidget* root, const QString& name, int* index = nullptr);

// The element; made from the lowest one when it does not exist yet. nullptr
// when the array has no element to copy.
QWidget* LoadControlElement(const QWidget* root, const QString& name, int index);

// Calls `observer` with every element LoadControlElement makes under `root`
// from now on, for as long as `root` exists (the window connects the
// handlers of new elements through this).
using ControlElementObserver = std::function<void(QWidget* element, const QString& name, int index)>;
void WatchControlElements(QWidget* root, ControlElementObserver observer);

// Limits what the operator types into the box to `length` characters (0: no
// limit). A text the program sets stays whole.
void SetTypingMaxLength(QLineEdit* box, int length);

// Element n of an array, as its type (nullptr when missing or another type).
template <typename Control>
Control* Element(const QWidget* root, const QString& name, int index)
{
    return qobject_cast<Control*>(ControlElement(root, name, index));
}

// The control named `name` under `root` (not `root` itself), as findChild
// finds it; through the window's open index when there is one.
template <typename Control>
Control* NamedControl(const QWidget* root, const QString& name)
{
    static_assert(std::is_base_of_v<QWidget, Control>, "the index holds widgets");
    if (!root)
        return nullptr;
    if (const std::optional<QWidget*> known = ControlElementIndex::Find(root, name))
        return qobject_cast<Control*>(*known);
    return root->findChild<Control*>(name);
}
