/*
 * Finds widgets by the name and number in their objectName and makes a missing one by copying the
 * lowest-numbered element. A request first looks the element up; failing that, it finds the lowest
 * one, builds a hidden copy beside it and then tells the watchers whose window holds it. Lookups
 * use the open ControlElementIndex when it can answer and walk the widget tree otherwise. The list
 * of watchers is shared by the whole process.
 */
#include "vantor/forms/ControlArray.h"

#include "vantor/forms/ControlElementIndex.h"

#include "platform/ui/DisabledControls.h"
#include "platform/ui/SpinButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>

#include <vector>

namespace {

struct ElementWatch {
    QPointer<QWidget> root;
    ControlElementObserver observer;
};

std::vector<ElementWatch>& ElementObservers()
{
    static std::vector<ElementWatch> watches;
    return watches;
}

void NotifyElementMade(const QWidget* root, QWidget* element, const QString& name, int index)
{
    auto& watches = ElementObservers();
    // Watches of destroyed windows are dropped here, when the next element is made; until then
    // they stay in the list with a null root.
    std::erase_if(watches, [](const ElementWatch& watch) { return watch.root.isNull(); });
    // A copy: an observer may start watching too.
    const std::vector<ElementWatch> current = watches;
    for (const ElementWatch& watch : current) {
        // The root is tested again because an observer called earlier in this loop may have
        // destroyed the window. A watch fires for the window passed in and for one further up that
        // contains the element.
        if (watch.root && (watch.root == root || watch.root->isAncestorOf(element)))
            watch.observer(element, name, index);
    }
}

QString ElementName(const QString& name, int index)
{
    return name + QLatin1Char('_') + QString::number(index);
}

// Refuses an edit that would make the text longer than the limit. Qt runs a
// validator only on what the operator types, never on setText.
class TypingLengthValidator : public QValidator {
public:
    TypingLengthValidator(int length, QObject* parent) : QValidator(parent), length_(length) {}
    State validate(QString& input, int&) const override
    {
        return input.size() <= length_ ? Acceptable : Invalid;
    }

private:
    int length_;
};

// Derived types come before their bases: QListWidget and QLabel are QFrames too, so testing QFrame
// earlier would turn them into bare frames.
QWidget* MakeLike(const QWidget* lowest)
{
    QWidget* parent = lowest->parentWidget();
    if (auto* box = qobject_cast<const QLineEdit*>(lowest)) {
        auto* copy = new QLineEdit(parent);
        copy->setText(box->text());
        copy->setAlignment(box->alignment());
        copy->setReadOnly(box->isReadOnly());
        // The validator class has no Q_OBJECT, so dynamic_cast tells it apart; the limit travels
        // in the "length" property that SetTypingMaxLength sets.
        if (auto* validator = dynamic_cast<const TypingLengthValidator*>(box->validator()))
            SetTypingMaxLength(copy, validator->property("length").toInt());
        return copy;
    }
    if (auto* list = qobject_cast<const QComboBox*>(lowest)) {
        auto* copy = new QComboBox(parent);
        copy->setEditable(list->isEditable());
        if (list->isEditable())
            copy->setEditText(list->currentText());
        return copy;
    }
    if (auto* list = qobject_cast<const QListWidget*>(lowest)) {
        auto* copy = new QListWidget(parent);
        copy->setSelectionMode(list->selectionMode());
        copy->setFrameShape(list->frameShape());
        return copy;
    }
    if (auto* option = qobject_cast<const QRadioButton*>(lowest)) {
        auto* copy = new QRadioButton(option->text(), parent);
        copy->setAutoExclusive(option->autoExclusive());
        return copy;
    }
    if (qobject_cast<const ui::SpinButton*>(lowest))
        return new ui::SpinButton(parent);
    if (auto* spin = qobject_cast<const QSpinBox*>(lowest)) {
        auto* copy = new QSpinBox(parent);
        copy->setButtonSymbols(spin->buttonSymbols());
        copy->setRange(spin->minimum(), spin->maximum());
        return copy;
    }
    if (auto* check = qobject_cast<const QCheckBox*>(lowest))
        return new QCheckBox(check->text(), parent);
    if (auto* button = qobject_cast<const QPushButton*>(lowest))
        return new QPushButton(button->text(), parent);
    if (auto* label = qobject_cast<const QLabel*>(lowest)) {
        auto* copy = new QLabel(label->text(), parent);
        copy->setTextFormat(label->textFormat());
        copy->setAlignment(label->alignment());
        copy->setWordWrap(label->wordWrap());
        copy->setFrameShape(label->frameShape());
        copy->setFrameShadow(label->frameShadow());
        return copy;
    }
    if (auto* frame = qobject_cast<const QFrame*>(lowest)) {
        auto* copy = new QFrame(parent);
        copy->setFrameShape(frame->frameShape());
        copy->setFrameShadow(frame->frameShadow());
        return copy;
    }
    // A type without a branch above yields a plain QWidget, for which Element with the specific
    // type returns nullptr. An array of a new control type needs its own branch.
    return new QWidget(parent);
}

// The new element: a copy of the lowest one in the same container, hidden.
QWidget* MakeElementLike(const QWidget* lowest, const QString& objectName)
{
    QWidget* copy = MakeLike(lowest);
    // Named before anyone can look it up: an open index reads objectName at its next look, not
    // when the widget is added.
    copy->setObjectName(objectName);
    copy->setGeometry(lowest->geometry());
    // The font and colours are the copy's own, as the lowest element has
    // them now, wherever the copy is moved later.
    copy->setFont(lowest->font());
    copy->setPalette(lowest->palette());
    copy->setAutoFillBackground(lowest->autoFillBackground());
    // A new control has neither: setting an empty one only costs a round of
    // style work.
    if (const QString sheet = lowest->styleSheet(); !sheet.isEmpty())
        copy->setStyleSheet(sheet);
    copy->setProperty("Tag", lowest->property("Tag"));
    if (const QString tip = lowest->toolTip(); !tip.isEmpty())
        copy->setToolTip(tip);
    // Its own setting, not the effective one: the window may be disabled
    // while a test is built. The gates that hold the lowest element off
    // (the user's rights, the running test) hold the copy off too.
    copy->setEnabled(!lowest->testAttribute(Qt::WA_ForceDisabled));
    ui::CopyGates(lowest, copy);
    // Hidden explicitly, because a child that was neither shown nor hidden would appear with the
    // next show of its parent.
    copy->hide();
    return copy;
}

} // namespace

QWidget* ControlElement(const QWidget* root, const QString& name, int index)
{
    if (!root)
        return nullptr;
    const QString wanted = ElementName(name, index);
    // NamedControl searches only below the root, so the root itself is compared first.
    if (root->objectName() == wanted)
        return const_cast<QWidget*>(root);
    return NamedControl<QWidget>(root, wanted);
}

// Splits at the last underscore: "A_B_12" gives array "A_B" and 12, while "A", "_3", "A_" and
// "A_x" give -1, as does a number too large for int. The array name is written only on success,
// and the string behind objectName must outlive it.
int ElementIndex(QStringView objectName, QStringView* array)
{
    const qsizetype separator = objectName.lastIndexOf(QLatin1Char('_'));
    if (separator <= 0 || separator == objectName.size() - 1)
        return -1;
    const QStringView digits = objectName.sliced(separator + 1);
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool whole = false;
    const int index = digits.toInt(&whole);
    if (!whole)
        return -1;
    if (array)
        *array = objectName.first(separator);
    return index;
}

QWidget* LowestElement(const QWidget* root, const QString& name, int* index)
{
    if (!root)
        return nullptr;
    // No value means the index cannot answer (none open for this root, or a doubled name) and the
    // walk below decides; an empty list is a definite none.
    if (const auto known = ControlElementIndex::Elements(root, name)) {
        QWidget* lowest = known->empty() ? nullptr : known->front();
        if (index)
            *index = lowest ? ElementIndex(lowest->objectName()) : 0;
        return lowest;
    }
    // One pass over the names, no pattern.
    QWidget* lowest = nullptr;
    int lowestIndex = 0;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        const QString objectName = child->objectName();
        QStringView array;
        const int n = ElementIndex(objectName, &array);
        if (n < 0 || array != name)
            continue;
        if (!lowest || n < lowestIndex) {
            lowest = child;
            lowestIndex = n;
        }
    }
    // The index is 0 when nothing was found as well, so a caller must test the returned pointer.
    if (index)
        *index = lowestIndex;
    return lowest;
}

// With elements 0 and 2 present, asking for 5 copies element 0 as "Name_5"; asking for 2 returns
// the existing one.
QWidget* LoadControlElement(const QWidget* root, const QString& name, int index)
{
    if (QWidget* existing = ControlElement(root, name, index))
        return existing;
    QWidget* lowest = LowestElement(root, name);
    if (!lowest)
        return nullptr;
    QWidget* copy = MakeElementLike(lowest, ElementName(name, index));
    // Sent when the copy is complete but still hidden. An existing element returns above without
    // this call, so observers do not connect its handlers again.
    NotifyElementMade(root, copy, name, index);
    return copy;
}

void WatchControlElements(QWidget* root, ControlElementObserver observer)
{
    ElementObservers().push_back({QPointer<QWidget>(root), std::move(observer)});
}

void SetTypingMaxLength(QLineEdit* box, int length)
{
    if (!box)
        return;
    // setMaxLength would also cut a text the program sets, so it is kept wide and the validator
    // does the limiting.
    box->setMaxLength(32767);
    if (length <= 0) {
        box->setValidator(nullptr);
        return;
    }
    auto* validator = new TypingLengthValidator(length, box);
    validator->setProperty("length", length);
    box->setValidator(validator);
}
