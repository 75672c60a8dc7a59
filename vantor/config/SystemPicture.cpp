/*
 * Lays out and draws the picture of the configured system from its coupler, its network count and
 * the codes in SlotModels. ArrangeSystemPicture works on the main window: it clears the old
 * picture, places the parts, lets DrawSystemPicture fill them and then shows the holder.
 * DrawSystemPicture can also be called by itself, for either window, and moves nothing. Both read
 * shared globals, so the system, the coupler and SlotModels must be up to date before the call.
 */
#include "vantor/config/SystemPicture.h"

#include "common/VbError.h"
#include "vantor/config/CCDNCoupler.h"
#include "vantor/config/MembersByName.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/SystemModels.h"
#include "vantor/config/frmSystemDetails.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"

#include <QLabel>
#include <optional>

namespace {

QLabel* Image(QWidget* window, const QString& name)
{
    QLabel* image = window->findChild<QLabel*>(name);
    if (!image)
        throw VbError(438);
    return image;
}

QLabel* Slot(QWidget* window, int index) { return Image(window, QStringLiteral("imgSlot_%1").arg(index)); }
QLabel* Box(QWidget* window, int index) { return Image(window, QStringLiteral("imgBox%1").arg(index)); }

bool CouplerPresent() { return SystemText(QStringLiteral("CouplerExists")) == QLatin1String("YES"); }

CCDNCoupler& Coupler()
{
    if (!CDNCoupler)
        throw VbError(91);
    return *CDNCoupler;
}

bool ExternalCoupler() { return Coupler().CouplerType().toUpper().contains(QLatin1String("EXT")); }

int CouplerPicture(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper.contains(QLatin1String("CDN VAK")))
        return ModelByTag(QStringLiteral("CDNVAK"))->code;
    if (upper.contains(QLatin1String("CDN WEM")))
        return ModelByTag(QStringLiteral("CDNWEM"))->code;
    return kGenericCouplerPicture;
}

// The configured system's network count; none for a system without one.
std::optional<int> NetworkCount()
{
    try {
        return GetMember(ConfiguredSystemObject(), QStringLiteral("NetworkCount")).toInt();
    } catch (const VbError& error) {
        // Only 438, the missing member, means a system without networks. Other errors, such as 91
        // for no configured system, go on to the caller.
        if (error.Number() == 438)
            return std::nullopt;
        throw;
    }
}

QWidget* WindowNamed(const QString& windowName)
{
    const QString upper = windowName.toUpper();
    if (upper.contains(QLatin1String("SYSTEMDETAILS")))
        return OpenSystemDetails();
    if (upper.contains(QLatin1String("PULSE1")))
        return Pulse1.data();
    return nullptr;
}

} // namespace

void DrawSystemPicture(const QString& windowName)
{
    QWidget* window = WindowNamed(windowName);
    if (!window)
        return;
    if (CouplerPresent()) {
        if (ExternalCoupler()) {
            Image(window, QStringLiteral("imgCoupler"))->show();
            Image(window, QStringLiteral("imgCDNHolder"))->show();
            SetImagePicture(Image(window, QStringLiteral("imgCoupler")), CouplerPicture(Coupler().CouplerName()));
        }
    } else {
        Image(window, QStringLiteral("imgCoupler"))->hide();
    }
    const std::optional<int> count = NetworkCount();
    if (!count)
        return;
    const int n = *count;
    // One network takes one box, 2 or 3 take two, and any other count takes three.
    const int boxes = n > 0 && n < 2 ? 1 : (n >= 2 && n < 4 ? 2 : 3);
    for (int i = 1; i <= boxes; ++i)
        Box(window, i)->show();
    for (int i = 0; i <= 5; ++i) {
        QLabel* slot = Slot(window, i);
        // An empty slot (10000) or a coupler code fails the test below, so the slot's picture is
        // cleared.
        const UnitModel* model = ModelByCode(SlotModels[static_cast<size_t>(i)]);
        if (model && model->tag != QLatin1String("CDNVAK") && model->tag != QLatin1String("CDNWEM")) {
            SetImagePicture(slot, model->code);
            slot->show();
        } else {
            SetImagePicture(slot, 0);
        }
        // The tag keeps the raw code even where no picture is drawn, so an empty slot carries
        // "10000".
        slot->setProperty("Tag", QString::number(SlotModels[static_cast<size_t>(i)]));
    }
    // Slot 0 shows the base unit whatever the loop drew there; its tag still holds the code from
    // SlotModels.
    SetImagePicture(Slot(window, 0), kBaseUnitPicture);
    Slot(window, 0)->show();
}

void ArrangeSystemPicture()
{
    QWidget* window = Pulse1.data();
    if (!window)
        throw VbError(91);
    QWidget* holder = window->findChild<QWidget*>(QStringLiteral("pnlSystemHolder"));
    if (!holder)
        throw VbError(438);
    // Everything is hidden first because drawing shows boxes but never hides them: going from four
    // networks to one would otherwise leave boxes 2 and 3 in view. If there is no network count,
    // the holder stays hidden.
    holder->hide();
    for (int i = 0; i <= 5; ++i) {
        Slot(window, i)->hide();
        SetImagePicture(Slot(window, i), 0);
    }
    for (const char* name : {"imgBox1", "imgBox2", "imgBox3", "imgCDNHolder", "imgCoupler"})
        Image(window, QString::fromLatin1(name))->hide();

    const bool present = CouplerPresent();
    // The three are set together or not at all, so testing boxLeft covers the columns too. With a
    // coupler that is not external they stay empty and the parts keep their left places.
    std::optional<int> boxLeft, leftColumn, rightColumn;
    if (present && ExternalCoupler()) {
        boxLeft = 1400;
        leftColumn = 1450;
        rightColumn = 2530;
    } else if (!present) {
        boxLeft = 855;
        leftColumn = 900;
        rightColumn = 1965;
        Image(window, QStringLiteral("imgCoupler"))->hide();
    }
    if (boxLeft) {
        for (int i = 1; i <= 3; ++i)
            SetLeftTwips(Box(window, i), *boxLeft);
        for (int i : {0, 3, 5})
            SetLeftTwips(Slot(window, i), *leftColumn);
        for (int i : {1, 2, 4})
            SetLeftTwips(Slot(window, i), *rightColumn);
    }

    const std::optional<int> count = NetworkCount();
    if (!count)
        return;
    const int n = *count;
    // Tops: boxes 1..3, holder, coupler, slots 0/1, 2/3, 4/5 (0: unchanged).
    struct Tops {
        int box[3];
        int holder;
        int coupler;
        int slotTops[3];
    };
    // With 2 networks, box 1 goes to 1695 and box 2 to 465, while box 3 has 0 and is not moved;
    // slots 0/1 go to 2100, slots 2/3 to 880, and 4/5 stay. More networks push the lower rows down
    // to make room above.
    const Tops tops = n > 0 && n < 2    ? Tops{{1275, 0, 0}, 1784, 2119, {1700, 0, 0}}
                      : n >= 2 && n < 4 ? Tops{{1695, 465, 0}, 2205, 2540, {2100, 880, 0}}
                                        : Tops{{2505, 1275, 60}, 3015, 3345, {2930, 1700, 480}};
    for (int i = 1; i <= 3; ++i)
        if (tops.box[i - 1])
            SetTopTwips(Box(window, i), tops.box[i - 1]);
    SetTopTwips(Image(window, QStringLiteral("imgCDNHolder")), tops.holder);
    SetTopTwips(Image(window, QStringLiteral("imgCoupler")), tops.coupler);
    for (int pair = 0; pair < 3; ++pair)
        if (tops.slotTops[pair])
            for (int i : {2 * pair, 2 * pair + 1})
                SetTopTwips(Slot(window, i), tops.slotTops[pair]);
    DrawSystemPicture(QStringLiteral("Pulse1"));
    holder->show();
}
