/*
 * Replaces the fonts a design names with installed ones of the same kind, sized so that their
 * letters are on average as wide, and widens text controls that still fall short. DesignFont joins
 * the table entry, the installed family and its measured width; family and width are worked out
 * once and kept for the life of the process. UseDesignFonts needs the QApplication to exist: it
 * sets the default font and installs a filter that checks labels, check boxes and radio buttons at
 * each Show event.
 */
#include "platform/ui/DesignFonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

namespace ui {

namespace {

// The width of the alphabet in upper and lower case over 52, per pixel of
// the em, in each design font (from their advance widths).
struct DesignFamily {
    const char* name;
    double alphabetWidth;
    QFont::StyleHint kind;
};

constexpr DesignFamily kFamilies[] = {
    {"MS Sans Serif", 0.52, QFont::SansSerif},
    {"Arial", 0.58, QFont::SansSerif},
    {"Times New Roman", 0.56, QFont::Serif},
    {"Courier New", 0.60, QFont::Monospace},
};

// Case does not matter in the name. An unknown one gets the first entry, so MS Sans Serif has to
// stay at the head of kFamilies.
const DesignFamily& FamilyOf(const QString& name)
{
    for (const DesignFamily& family : kFamilies)
        if (name.compare(QLatin1String(family.name), Qt::CaseInsensitive) == 0)
            return family;
    return kFamilies[0];
}

// The installed families tried for each kind, first found first.
QStringList Candidates(QFont::StyleHint kind)
{
    switch (kind) {
    case QFont::Serif:
        return {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")};
    case QFont::Monospace:
        return {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")};
    default:
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
    }
}

QString InstalledFamily(QFont::StyleHint kind)
{
    static QHash<int, QString> chosen;
    if (const auto found = chosen.constFind(kind); found != chosen.constEnd())
        return found.value();
    const QStringList installed = QFontDatabase::families();
    // The last candidate is a generic name and stands when none of the list is installed, so the
    // result is never empty.
    QString family = Candidates(kind).constLast();
    for (const QString& candidate : Candidates(kind))
        if (installed.contains(candidate, Qt::CaseInsensitive)) {
            family = candidate;
            break;
        }
    chosen.insert(kind, family);
    return family;
}

double AlphabetWidth(const QString& family, QFont::StyleHint kind)
{
    static QHash<QString, double> measured;
    if (const auto found = measured.constFind(family); found != measured.constEnd())
        return found.value();
    QFont font(family);
    font.setStyleHint(kind);
    // A large size keeps rounding small in the result. Dividing by 52 letters and 100 pixels gives
    // the unit of alphabetWidth: an advance of 2912 becomes 0.56.
    font.setPixelSize(100);
    const double width =
        QFontMetricsF(font).horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) /
        52.0 / 100.0;
    measured.insert(family, width);
    return width;
}

// The width a button's text gets: the control less its indicator.
int TextRoom(const QWidget* control)
{
    QStyleOptionButton option;
    option.initFrom(control);
    const QStyle* style = control->style();
    if (qobject_cast<const QCheckBox*>(control))
        return control->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, &option, control) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, control);
    if (qobject_cast<const QRadioButton*>(control))
        return control->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, control) -
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, control);
    return control->width();
}

// The width the control's text needs beyond what it has (0: it fits).
int Shortfall(const QWidget* control)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        // Wrapped text, several lines or a picture cannot be judged by the width of one line, so
        // such labels count as fitting.
        if (label->wordWrap() || label->text().contains(QLatin1Char('\n')) || !label->pixmap().isNull())
            return 0;
        text = label->text();
        const int room = label->contentsRect().width() - 2 * label->margin() - 2 * label->indent();
        const int need = static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text)));
        // Margins can leave less than no room, which counts as 0, so the result is at most the
        // text's own width. With 80 needed and 60 there, it is 20.
        return std::max(0, need - std::max(0, room));
    }
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control)) {
        text = static_cast<const QAbstractButton*>(control)->text();
        // The & that marks a shortcut letter is not drawn, so it must not add to the width.
        text.remove(QLatin1Char('&'));
        const int need = static_cast<int>(std::ceil(QFontMetricsF(control->font()).horizontalAdvance(text))) + 2;
        return std::max(0, need - TextRoom(control));
    }
    return 0;
}

bool RoomFor(const QWidget* control, const QRect& grown)
{
    const QWidget* parent = control->parentWidget();
    if (!parent || !parent->rect().contains(grown))
        return false;
    for (const QObject* object : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(object);
        if (!sibling || sibling == control || sibling->isWindow() || sibling->isHidden())
            continue;
        // Only a sibling the growth would newly touch blocks it. One that overlaps the control
        // already, such as a frame around it, does not, or controls inside such a frame could not
        // grow.
        if (sibling->geometry().intersects(grown) && !sibling->geometry().intersects(control->geometry()))
            return false;
    }
    return true;
}

void GrowToText(QWidget* control)
{
    if (control->isWindow() || control->layout() ||
        (control->parentWidget() && control->parentWidget()->layout()))
        return;
    const int more = Shortfall(control);
    if (more == 0)
        return;
    QRect grown = control->geometry();
    const auto* label = qobject_cast<const QLabel*>(control);
    // A right-aligned label keeps its right edge, where its text lines up: with left at 50 and 20
    // missing, left moves to 30.
    if (label && (label->alignment() & Qt::AlignRight))
        grown.setLeft(grown.left() - more);
    else
        grown.setRight(grown.right() + more);
    // Growth is all or nothing: without room for the whole shortfall the control keeps its
    // geometry.
    if (RoomFor(control, grown))
        control->setGeometry(grown);
}

// Grows each text control as it is shown.
class TextFit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each showing measures anew, so a text changed while the control was hidden is fitted as
        // well. The event is never consumed, and the control still handles its own Show.
        if (event->type() == QEvent::Show)
            if (auto* control = qobject_cast<QWidget*>(watched);
                control && (qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control) ||
                            qobject_cast<QRadioButton*>(control)))
                GrowToText(control);
        return false;
    }
};

} // namespace

QFont DesignFont(const QString& family, double points, bool bold)
{
    const DesignFamily& design = FamilyOf(family);
    const QString installed = InstalledFamily(design.kind);
    QFont font(installed);
    font.setStyleHint(design.kind);
    // Rounded to quarter points. Times New Roman at 12 on a family measuring 0.60 gives 12 * 0.56
    // / 0.60 = 11.2, which becomes 11.25.
    font.setPointSizeF(std::round(points * design.alphabetWidth / AlphabetWidth(installed, design.kind) * 4.0) / 4.0);
    font.setBold(bold);
    return font;
}

void UseDesignFonts()
{
    QApplication::setFont(DesignFont(QStringLiteral("MS Sans Serif"), 8.25));
    // Static because the application does not own its filters: this one has to outlive the call.
    // Installing it again does not make it run twice.
    static TextFit fit;
    qApp->installEventFilter(&fit);
}

} // namespace ui
