/*
 * Builds the hidden holder of the general-parameters page on the form's tab control and fills it
 * with the first element of each row control. The form's own controls are added first, then the
 * tab control is looked up by name, and the holder's presence decides whether there is anything
 * left to do. Captions and positions here are starting values that the page builder later
 * replaces.
 */
#include "vantor/editor/GeneralPageDesign.h"
#include "vantor/forms/ControlArray.h"
#include "platform/ui/DesignFonts.h"

#include "platform/ui/Twips.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// The parent owns the control, so nothing here deletes it. The name must be set because later
// lookups go by objectName.
template <typename Control>
Control* Make(QWidget* parent, const QString& name, const QRect& place, bool hidden)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(place);
    control->setFont(ui::DesignFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    // An explicit hide keeps the control hidden when its parent is shown later; without it the
    // child would appear together with the parent.
    if (hidden)
        control->hide();
    return control;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& place, bool hidden)
{
    QLabel* label = Make<QLabel>(parent, name, place, hidden);
    // Plain text keeps a caption with markup characters from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    return label;
}

} // namespace

void AddGeneralPageDesign(Pulse1Form* form)
{
    // The window's own tab control: this also serves a window still being
    // constructed, before it is the main window.
    if (form)
        AddTestEditorControls(form);
    QTabWidget* tab = form ? NamedControl<QTabWidget>(form, QStringLiteral("Tab1")) : nullptr;
    if (!tab || NamedControl<QFrame>(tab->window(), QStringLiteral("picGeneralHolder")))
        return;
    // With its left edge at -9000 and a width of 5220 twips, the holder ends at -3780, outside the
    // tab control's visible area.
    auto* holder = Make<QFrame>(tab, QStringLiteral("picGeneralHolder"), TwipsRect(-9000, 600, 5220, 1875), true);
    MakeLabel(holder, QStringLiteral("lblGeneral_1"), QStringLiteral("lblGeneral"), TwipsRect(75, 105, 1920, 210), true);
    MakeLabel(holder, QStringLiteral("lblGeneralUnit_1"), QStringLiteral("Gen"), TwipsRect(3330, 120, 360, 195), false);
    Make<QLineEdit>(holder, QStringLiteral("txtGeneral_1"), TwipsRect(1980, 75, 1230, 315), true);
    auto* edit = Make<QComboBox>(holder, QStringLiteral("cmbEditGeneral_1"), TwipsRect(1980, 465, 2835, 315), true);
    // Must come before the edit text, which a combo box ignores while it is not editable.
    edit->setEditable(true);
    edit->setEditText(QStringLiteral("cmbEditGeneral"));
    Make<QComboBox>(holder, QStringLiteral("cmbListGeneral_1"), TwipsRect(1980, 825, 2820, 315), true);
    Make<QFrame>(holder, QStringLiteral("picGenOptions1"), TwipsRect(4800, 1200, 2820, 675), false);
    QLabel* identifier =
        MakeLabel(holder, QStringLiteral("lblIdentifier_11"), QStringLiteral("Label12"), TwipsRect(4560, 1500, 420, 240), true);
    identifier->setProperty("Tag", QStringLiteral("GENERAL"));
}
