/*
 * Drives real Qt widgets through the ui helpers for list selection, button and key events,
 * enabling gates, cancelling dialogs and menu entries, and checks the effects by counters and
 * widget state. Each test builds its own widgets, hooks a counting lambda to them where a callback
 * matters, then acts as code, operator or window system would. Table cases carry a text that names
 * the failing case. Counters are captured by reference, so a check made right after an action
 * relies on the callback having run synchronously.
 */
#include "platform/ui/ButtonEvents.h"
#include "platform/ui/CloseAsCancel.h"
#include "platform/ui/DisabledControls.h"
#include "platform/ui/MenuEntries.h"
#include "platform/ui/SelectionClick.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A list with three entries, the second chosen, and its Click counted.
struct CountedList {
    CountedList(bool editable = false)
    {
        list.setEditable(editable);
        list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        list.setCurrentIndex(1);
        // Hooked up last, so that filling the list and choosing entry 1 leave the clicks empty and
        // a case counts only what it does itself.
        ui::OnSelectionClick(&list, [this] { clicks << list.currentIndex(); });
    }
    QComboBox list;
    QList<int> clicks;
};

// The index alone cannot tell a new selection from a shifted one. With "b" chosen at 1, putting
// "z" above moves the index to 2 though "b" is still chosen, so no Click may run;
// setCurrentIndex(2) gives the same index but chooses "c" and must run one.
TEST(SelectionClick, EveryChangeOfTheSelectionRunsTheClickOnceAndEntriesComingOrGoingRunNone)
{
    const struct {
        const char* what;
        std::function<void(QComboBox&)> act;
        QList<int> clicks; // the selection each Click saw
        // The index expected afterwards: -1 is Qt's value for no selection, -2 leaves the index
        // unchecked.
        int selected;
    } cases[] = {
        {"code selects another entry", [](QComboBox& l) { l.setCurrentIndex(2); }, {2}, 2},
        {"code selects the chosen entry again", [](QComboBox& l) { l.setCurrentIndex(1); }, {}, 1},
        {"code clears the selection", [](QComboBox& l) { l.setCurrentIndex(-1); }, {-1}, -1},
        {"code selects by text", [](QComboBox& l) { l.setCurrentText(QStringLiteral("a")); }, {0}, 0},
        {"entries added below", [](QComboBox& l) { l.addItems({QStringLiteral("d"), QStringLiteral("e")}); }, {}, 1},
        {"an entry put above", [](QComboBox& l) { l.insertItem(0, QStringLiteral("z")); }, {}, 2},
        {"an entry removed above", [](QComboBox& l) { l.removeItem(0); }, {}, 0},
        {"the chosen entry removed", [](QComboBox& l) { l.removeItem(1); }, {}, -2},
        {"the list emptied", [](QComboBox& l) { l.clear(); }, {}, -1},
        {"the operator picks with the keyboard",
         [](QComboBox& l) {
             l.setFocus();
             QTest::keyClick(&l, Qt::Key_Down);
         },
         {2},
         2},
    };
    for (const auto& c : cases) {
        CountedList counted;
        c.act(counted.list);
        EXPECT_EQ(counted.clicks, c.clicks) << c.what;
        if (c.selected != -2) {
            EXPECT_EQ(counted.list.currentIndex(), c.selected) << c.what;
        }
    }
}

TEST(SelectionClick, FillingAListClicksNothingAndTheProgramsFirstChoiceAfterwardsClicks)
{
    for (bool editable : {false, true}) {
        QComboBox list;
        list.setEditable(editable);
        int clicks = 0;
        ui::OnSelectionClick(&list, [&] { ++clicks; });
        // Qt itself makes the first entry current when an empty list is filled. That change from
        // -1 to 0 is not to be counted.
        list.addItems({QStringLiteral("first"), QStringLiteral("second")});
        EXPECT_EQ(clicks, 0) << editable;
        list.setCurrentIndex(1);
        EXPECT_EQ(clicks, 1) << editable;
        // Refilled and shown without a choice: the program's choice of the
        // first entry clicks.
        list.clear();
        list.addItems({QStringLiteral("first"), QStringLiteral("second")});
        EXPECT_EQ(clicks, 1) << editable;
        // Needed before the choice below: the refill has already made entry 0 current, so
        // setCurrentIndex(0) would change nothing. From -1 it is a change and brings the count to
        // 2.
        ui::ShowNoChoice(&list);
        EXPECT_EQ(list.currentIndex(), -1);
        EXPECT_EQ(clicks, 1) << editable;
        list.setCurrentIndex(0);
        EXPECT_EQ(clicks, 2) << editable;
        EXPECT_EQ(list.currentText(), "first");
        EXPECT_EQ(list.findChild<QObject*>(QStringLiteral("SelectionClick"))->property("Clicks").toInt(), 2);
    }
}

// Qt discards input to a disabled widget in the widget's own event handling, which event filters
// come before. The counts therefore show whether ButtonEvents itself stays silent.
TEST(DisabledControls, NoPressClickOrKeyReachesADisabledControlOrOneInADisabledContainer)
{
    QFrame container;
    container.resize(200, 100);
    auto* picture = new QLabel(&container);
    picture->setGeometry(10, 10, 50, 50);
    int presses = 0;
    int keys = 0;
    QObject::connect(ui::ButtonEvents::On(picture), &ui::ButtonEvents::MouseDown, [&] { ++presses; });
    QObject::connect(ui::ButtonEvents::On(picture), &ui::ButtonEvents::KeyDown, [&](int&, int) { ++keys; });
    picture->setFocusPolicy(Qt::StrongFocus);

    const auto poke = [&] {
        presses = keys = 0;
        QTest::mouseClick(picture, Qt::LeftButton);
        QTest::mouseDClick(picture, Qt::LeftButton);
        QTest::keyClick(picture, Qt::Key_A);
    };
    poke();
    // The click and the double click together make two presses. This first round proves that the
    // input arrives, without which the zeros below would mean nothing.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(keys, 1);

    picture->setEnabled(false);
    poke();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(keys, 0);

    // The label's own flag goes back on first, so that only the disabled container can account for
    // the zeros that follow.
    picture->setEnabled(true);
    container.setEnabled(false);
    poke();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(keys, 0);

    container.setEnabled(true);
    poke();
    EXPECT_EQ(presses, 2);
}

TEST(DisabledControls, GatesHoldAControlOffUntilEveryGateIsOpenAndCopiesTakeThem)
{
    QPushButton button;
    QAction entry(nullptr);
    ui::SetGate(&button, "rights", false);
    ui::SetGate(&button, "run", false);
    ui::SetGate(&entry, "rights", false);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(entry.isEnabled());
    // One gate open is not enough: "rights" is still closed and keeps the button off.
    ui::SetGate(&button, "run", true);
    EXPECT_FALSE(button.isEnabled());
    QPushButton copy;
    // At this point "rights" is closed and "run" open. A new button starts enabled, so the copy
    // can only be off below because it took over the closed gate.
    ui::CopyGates(&button, &copy);
    ui::SetGate(&copy, "run", true);
    EXPECT_FALSE(copy.isEnabled());
    ui::SetGate(&button, "rights", true);
    ui::SetGate(&copy, "rights", true);
    ui::SetGate(&entry, "rights", true);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_TRUE(entry.isEnabled());
}

TEST(CloseAsCancel, EscapeTheCloseButtonAndTheWindowManagerAllRunTheCancel)
{
    const struct {
        const char* how;
        std::function<void(QDialog&)> close;
    } ways[] = {
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Escape in a child", [](QDialog& d) { QTest::keyClick(d.findChild<QPushButton*>(), Qt::Key_Escape); }},
        {"close", [](QDialog& d) { d.close(); }},
        {"a close event from outside",
         [](QDialog& d) {
             // sendEvent delivers at once and leaves ownership with the caller, so the event may
             // live on the stack. It also reaches the dialog without going through close().
             QCloseEvent event;
             QCoreApplication::sendEvent(&d, &event);
         }},
    };
    for (const auto& way : ways) {
        QDialog dialog;
        // Owned by the dialog; the case that presses Escape in a child looks it up.
        new QPushButton(QStringLiteral("Ok"), &dialog);
        int cancels = 0;
        bool letGo = false;
        // A Cancel that asks first keeps the window the first time.
        ui::CloseAsCancel(&dialog, [&] {
            ++cancels;
            if (letGo)
                dialog.reject();
        });
        dialog.show();
        way.close(dialog);
        EXPECT_EQ(cancels, 1) << way.how;
        EXPECT_TRUE(dialog.isVisible()) << way.how;
        letGo = true;
        way.close(dialog);
        // Exactly two: the reject() made inside the Cancel must not run the Cancel again.
        EXPECT_EQ(cancels, 2) << way.how;
        EXPECT_FALSE(dialog.isVisible()) << way.how;
    }
}

TEST(CloseAsCancel, TheProgramsOwnCloseRunsNoCancelAndEscapeCanBeLeftAlone)
{
    QDialog dialog;
    int cancels = 0;
    ui::CloseAsCancel(&dialog, [&] { ++cancels; }, ui::EscapeKey::Ignored);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(cancels, 0);
    // This Cancel only counts and closes nothing, so the dialog is still open for CloseByProgram,
    // which must hide it and leave the count at 1.
    dialog.close();
    EXPECT_EQ(cancels, 1);
    ui::CloseByProgram(&dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(cancels, 1);
}

TEST(MenuEntries, ASubmenuIsSwitchedThroughItsEntryAsAnyOtherEntryIs)
{
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QMenu* newMenu = file->addMenu(QStringLiteral("&New"));
    newMenu->setObjectName(QStringLiteral("mnuNew"));
    QAction* save = file->addAction(QStringLiteral("&Save"));
    save->setObjectName(QStringLiteral("mnuSave"));

    // Entries are found by object name. For a submenu the name sits on the QMenu, while the entry
    // to switch is its menuAction().
    EXPECT_EQ(ui::MenuEntry(&window, QStringLiteral("mnuNew")), newMenu->menuAction());
    ui::SetMenuEnabled(&window, QStringLiteral("mnuNew"), false);
    EXPECT_FALSE(newMenu->menuAction()->isEnabled());
    ui::SetMenuEnabled(&window, QStringLiteral("mnuNew"), true);
    EXPECT_TRUE(newMenu->menuAction()->isEnabled());
    // addAction makes an entry that is not checkable, and isChecked() is false for such an entry,
    // so the helper has to make it checkable too.
    ui::SetMenuChecked(&window, QStringLiteral("mnuSave"), true);
    EXPECT_TRUE(save->isChecked());
    ui::SetMenuCaption(&window, QStringLiteral("mnuSave"), QStringLiteral("Save Report"));
    EXPECT_EQ(save->text(), "Save Report");
    EXPECT_EQ(ui::MenuEntry(&window, QStringLiteral("mnuNone")), nullptr);
}

} // namespace
