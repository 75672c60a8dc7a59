/*
 * Builds the File/New menu, the system-type panel and the system picture on the main window, and
 * gives the routines that later find and change them. The lookups go by object name, so a name set
 * while building must match the one searched for. BuildSystemControls has to run first: until then
 * the menu and panel lookups return nullptr. Picture numbers and exact twip positions travel with
 * each widget as dynamic properties, so no separate table has to be kept in step.
 */
#include "vantor/config/SystemControls.h"

#include "platform/ui/Panel3D.h"

#include "platform/ui/Twips.h"

#include "vantor/forms/Pulse1.h"
#include "vantor/forms/Pictures.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>

namespace {


// The prefix is 12 characters long, and the mid(12) calls below rely on that to read the index
// back: mnuNewPulse_7 gives 7.
QString ElementName(int index) { return QStringLiteral("mnuNewPulse_%1").arg(index); }

} // namespace

QLabel* MakePictureImage(QWidget* parent, const QString& name, int leftTwips, int topTwips, int widthTwips,
                         int heightTwips, bool stretched, bool bordered)
{
    auto* image = new QLabel(parent);
    image->setObjectName(name);
    image->setGeometry(TwipsRect(leftTwips, topTwips, widthTwips, heightTwips));
    image->setProperty("LeftTwips", leftTwips);
    image->setProperty("TopTwips", topTwips);
    image->setScaledContents(stretched);
    if (bordered)
        image->setFrameShape(QFrame::Box);
    image->setProperty("Picture", 0);
    image->setProperty("Tag", QString());
    image->hide();
    return image;
}

void SetImagePicture(QLabel* image, int number)
{
    image->setProperty("Picture", number);
    if (number == 0)
        image->clear();
    else
        image->setPixmap(LoadResPicture(number));
}

int ImagePicture(const QLabel* image) { return image->property("Picture").toInt(); }

// The pixel place loses the twips below 15; the exact twips are kept beside
// it for as long as the pixel place agrees with them.
void SetLeftTwips(QWidget* widget, int twips)
{
    widget->move(TwipsToPixels(twips), widget->y());
    widget->setProperty("LeftTwips", twips);
}

void SetTopTwips(QWidget* widget, int twips)
{
    widget->move(widget->x(), TwipsToPixels(twips));
    widget->setProperty("TopTwips", twips);
}

namespace {

int KeptTwips(const QWidget* widget, const char* name, int pixels)
{
    const QVariant kept = widget->property(name);
    // The kept twips count only while they still convert to the widget's present pixel. Set to
    // 1500, a widget stands at pixel 100 and 1500 comes back; if other code then moves it to pixel
    // 120, the result is 120 * 15 = 1800.
    return kept.isValid() && TwipsToPixels(kept.toInt()) == pixels ? kept.toInt() : pixels * 15;
}

} // namespace

int LeftTwips(const QWidget* widget) { return KeptTwips(widget, "LeftTwips", widget->x()); }
int TopTwips(const QWidget* widget) { return KeptTwips(widget, "TopTwips", widget->y()); }

void BuildSystemControls(Pulse1Form* form)
{
    // File/New with its design element.
    QMenu* newMenu = new QMenu(QStringLiteral("&New"), form->mnuFile);
    newMenu->setObjectName(QStringLiteral("mnuNew"));
    // New goes before the first entry of File; with File still empty, value(0) is nullptr and the
    // menu is appended.
    form->mnuFile->insertMenu(form->mnuFile->actions().value(0), newMenu);
    QAction* first = newMenu->addAction(QString());
    first->setObjectName(ElementName(1));

    // The system-type panel under its title.
    QLabel* title = MakePanel3D(form->pnlMainInfo, QStringLiteral("PanSetupTitles_4"), QStringLiteral("System Type"),
                          QFrame::Raised);
    title->setGeometry(TwipsRect(600, 4500, 3000, 375));
    form->PanSetupTitles.insert(4, title);
    QLabel* config = MakePanel3D(form->pnlMainInfo, QStringLiteral("PanSetupConfig"), QString(), QFrame::Sunken);
    config->setGeometry(TwipsRect(3800, 4500, 3000, 375));

    // The system picture, hidden until a system with pulse networks is drawn.
    auto* holder = new QFrame(form->pnlMainInfo);
    holder->setObjectName(QStringLiteral("pnlSystemHolder"));
    holder->setGeometry(TwipsRect(465, 1305, 4365, 4260));
    // Left, top, width and height in twips. Slots 0/1 form the bottom row, 2/3 the middle and 4/5
    // the top; the left column holds 0, 3 and 5, the right one 1, 2 and 4.
    const int slotPlaces[6][4] = {{810, 2910, 1065, 1125}, {1875, 2880, 1065, 1140}, {1875, 1665, 1065, 1140},
                             {810, 1665, 1065, 1140},  {1875, 420, 1065, 1140},  {810, 420, 1065, 1140}};
    const int boxes[3][4] = {{765, 2475, 2955, 1635}, {765, 1245, 2955, 1635}, {765, 0, 2955, 1635}};
    // Qt stacks later siblings above earlier ones, so the boxes are made before the slots, and the
    // coupler's holder before the coupler. In another order the boxes would cover the slots.
    for (int i = 1; i <= 3; ++i) {
        const int* b = boxes[i - 1];
        QLabel* box = MakePictureImage(holder, QStringLiteral("imgBox%1").arg(i), b[0], b[1], b[2], b[3], false,
                                       false);
        SetImagePicture(box, 2240);
    }
    QLabel* cdnHolder = MakePictureImage(holder, QStringLiteral("imgCDNHolder"), 0, 2925, 1335, 1170, false, false);
    SetImagePicture(cdnHolder, 2241);
    for (int i = 0; i <= 5; ++i) {
        const int* s = slotPlaces[i];
        QLabel* slot = MakePictureImage(holder, QStringLiteral("imgSlot_%1").arg(i), s[0], s[1], s[2], s[3], true,
                                        true);
        if (i == 0)
            SetImagePicture(slot, 1000);
    }
    MakePictureImage(holder, QStringLiteral("imgCoupler"), 105, 3255, 915, 765, true, true);
    holder->hide();
}

QMenu* NewMenu(QWidget* form) { return form ? form->findChild<QMenu*>(QStringLiteral("mnuNew")) : nullptr; }

QAction* NewPulseElement(QWidget* form, int index)
{
    QMenu* menu = NewMenu(form);
    return menu ? menu->findChild<QAction*>(ElementName(index), Qt::FindDirectChildrenOnly) : nullptr;
}

QAction* LoadNewPulseElement(QWidget* form, int index)
{
    if (QAction* held = NewPulseElement(form, index))
        return held;
    QMenu* menu = NewMenu(form);
    if (!menu)
        return nullptr;
    QAction* element = new QAction(menu);
    element->setObjectName(ElementName(index));
    // The elements stand in the order of their indexes.
    QAction* before = nullptr;
    // Stops at the first element with a higher index: with 1, 2 and 5 present, 3 goes in before 5.
    // For 7 none is found, and insertAction with a null position appends.
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name.startsWith(QLatin1String("mnuNewPulse_")) && name.mid(12).toInt() > index) {
            before = action;
            break;
        }
    }
    menu->insertAction(before, element);
    return element;
}

void UnloadNewPulseElement(QWidget* form, int index)
{
    if (index == 1)
        return;
    // Deleting the action also takes it out of the menu, and deleting nullptr for an index that is
    // not there does nothing.
    delete NewPulseElement(form, index);
}

QList<int> NewPulseElements(QWidget* form)
{
    QList<int> indexes;
    if (QMenu* menu = NewMenu(form))
        for (QAction* action : menu->actions())
            if (action->objectName().startsWith(QLatin1String("mnuNewPulse_")))
                indexes.append(action->objectName().mid(12).toInt());
    return indexes;
}

QLabel* SetupConfigPanel(QWidget* form)
{
    return form ? form->findChild<QLabel*>(QStringLiteral("PanSetupConfig")) : nullptr;
}
