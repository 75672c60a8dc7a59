#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

class QWidget;

// While one is alive, the named controls and control arrays of `root` are
// looked up through an index of the window's names instead of a walk over
// the whole window at each look: an editor build looks for hundreds of
// controls by name and makes a hundred elements, and a look for an element
// not made yet walked every widget twice.
//
// The index is made on the first look. A widget added anywhere in the window
// afterwards is taken in, with what it holds, at the next look (its name is
// read then); a widget the index holds that was renamed or moved out of the
// window has the index made again. A widget renamed to another's name while
// the scope is open is not seen. Scopes for the same window nest; one for
// another window while a first is open changes nothing.
class ControlElementIndex {
public:
    explicit ControlElementIndex(QWidget* root);
    ~ControlElementIndex();
    ControlElementIndex(const ControlElementIndex&) = delete;
    ControlElementIndex& operator=(const ControlElementIndex&) = delete;

    // The widget under `root` named `name`, nullptr when there is none; no
    // answer when no index of `root` is open or two widgets have the name
    // (which one a walk finds depends on where they sit): walk the window.
    static std::optional<QWidget*> Find(const QWidget* root, const QString& name);

    // The elements of `array` under `root`, lowest number first, as Find
    // answers.
    static std::optional<std::vector<QWidget*>> Elements(const QWidget* root, QStringView array);

private:
    bool opened_ = false;
};
