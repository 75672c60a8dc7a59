#include "tests/support/WindowCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include "tests/support/LookPath.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace testsupport {

namespace {

// Rounding of the text measures: a pixel of a glyph's side bearing does not
// cut a letter.
constexpr double kSlack = 1.0;

bool InsideToolkitWidget(const QWidget* widget, const QWidget* window)
{
    if (widget->objectName().startsWith(QLatin1String("qt_")))
        return true;
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (up->objectName().startsWith(QLatin1String("qt_scrollarea_hcontainer")) ||
            up->objectName().startsWith(QLatin1String("qt_scrollarea_vcontainer")))
            return true;
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QTabBar*>(up) ||
            qobject_cast<const QScrollBar*>(up) || qobject_cast<const QMenu*>(up) ||
            qobject_cast<const QMenuBar*>(up) || qobject_cast<const QLineEdit*>(up) ||
            qobject_cast<const QTextEdit*>(up) || qobject_cast<const QPlainTextEdit*>(up))
            return true;
    }
    return false;
}

QString Describe(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    const QWidget* parent = widget->parentWidget();
    while (parent && parent->objectName().isEmpty() && !parent->isWindow())
        parent = parent->parentWidget();
    return parent ? name + QStringLiteral(" (in ") + (parent->objectName().isEmpty()
                                                          ? QString::fromLatin1(parent->metaObject()->className())
                                                          : parent->objectName()) +
                        QLatin1Char(')')
                  : name;
}

QString ButtonText(const QAbstractButton* button)
{
    QString text = button->text();
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

double LineWidth(const QFontMetricsF& metrics, const QString& text)
{
    double widest = 0.0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The text of a control and the room it has, or nothing to measure.
struct TextRoom {
    QString text;
    QRectF room;
    bool wraps = false;
};

std::optional<TextRoom> RoomOf(const QWidget* widget)
{
    const QStyle* style = widget->style();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return std::nullopt;
        const int margin = label->margin();
        QRectF room = QRectF(label->contentsRect()).adjusted(margin, margin, -margin, -margin);
        return TextRoom{label->text(), room, label->wordWrap()};
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(widget); box || qobject_cast<const QRadioButton*>(widget)) {
        const auto* button = static_cast<const QAbstractButton*>(widget);
        if (button->text().isEmpty())
            return std::nullopt;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents = style->subElementRect(box ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                                     &option, button);
        return TextRoom{ButtonText(button), QRectF(contents), false};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return std::nullopt;
        QStyleOptionButton option;
        option.initFrom(button);
        QRectF room = QRectF(style->subElementRect(QStyle::SE_PushButtonContents, &option, button));
        if (!button->icon().isNull())
            room.setLeft(room.left() + button->iconSize().width() + 4);
        return TextRoom{ButtonText(button), room, false};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        if (group->title().isEmpty())
            return std::nullopt;
        // The caption runs along the top border, inside the frame's sides.
        return TextRoom{group->title(), QRectF(group->rect()).adjusted(8, 0, -8, 0), false};
    }
    return std::nullopt;
}

void CheckText(const QWidget* widget, QStringList& findings)
{
    const std::optional<TextRoom> room = RoomOf(widget);
    if (!room)
        return;
    const QFontMetricsF metrics(widget->font());
    if (room->wraps) {
        const QRectF needed = metrics.boundingRect(room->room, Qt::TextWordWrap, room->text);
        if (needed.height() > room->room.height() + kSlack || needed.width() > room->room.width() + kSlack)
            findings << QStringLiteral("text does not fit: %1 \"%2\" needs %3x%4, has %5x%6")
                            .arg(Describe(widget), room->text)
                            .arg(std::ceil(needed.width()))
                            .arg(std::ceil(needed.height()))
                            .arg(room->room.width())
                            .arg(room->room.height());
        return;
    }
    const double width = LineWidth(metrics, room->text);
    const double height = metrics.height() * (room->text.count(QLatin1Char('\n')) + 1);
    if (width > room->room.width() + kSlack || height > room->room.height() + kSlack)
        findings << QStringLiteral("text does not fit: %1 \"%2\" needs %3x%4, has %5x%6")
                        .arg(Describe(widget), room->text)
                        .arg(std::ceil(width))
                        .arg(std::ceil(height))
                        .arg(room->room.width())
                        .arg(room->room.height());
}

// The content of a scroll area may be larger than the area's viewport: it
// is scrolled, not cut.
bool ScrolledContent(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

bool Matches(const char* pattern, const QString& name)
{
    // The tables' few patterns are asked about every pair of controls of
    // every window shown: each is made once.
    static QHash<QString, QRegularExpression> made;
    const QString wildcard = QString::fromLatin1(pattern);
    auto found = made.constFind(wildcard);
    if (found == made.constEnd())
        found = made.insert(wildcard, QRegularExpression(QRegularExpression::wildcardToRegularExpression(wildcard)));
    return found->match(name).hasMatch();
}

void CheckPlace(const QWidget* window, const QWidget* widget, const QList<AllowedOutside>& outside,
                QStringList& findings)
{
    const QWidget* parent = widget->parentWidget();
    if (!parent || widget->isWindow() || ScrolledContent(widget))
        return;
    for (const AllowedOutside& allowed : outside)
        if (Matches(allowed.window, window->objectName()) && Matches(allowed.control, widget->objectName()))
            return;
    if (!parent->rect().contains(widget->geometry()))
        findings << QStringLiteral("outside its parent: %1 at %2,%3 %4x%5 in %6x%7")
                        .arg(Describe(widget))
                        .arg(widget->x())
                        .arg(widget->y())
                        .arg(widget->width())
                        .arg(widget->height())
                        .arg(parent->width())
                        .arg(parent->height());
}

bool HoldsText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().trimmed().isEmpty() && label->pixmap().isNull();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().trimmed().isEmpty() && !qobject_cast<const QToolButton*>(widget);
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return !group->title().trimmed().isEmpty();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

// The part of the control the window shows: its rectangle in window
// coordinates, cut by every parent up to the window.
QRect ShownRect(const QWidget* widget, const QWidget* window)
{
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // A label's text covers only part of it: the rest shows what lies below.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect text = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
        shown = QRect(widget->mapTo(window, text.topLeft()), text.size()) & shown;
    }
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        shown &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    return shown;
}

bool Allowed(const QList<AllowedOverlap>& allowed, const QWidget* window, const QWidget* a, const QWidget* b)
{
    for (const AllowedOverlap& pair : allowed) {
        if (!Matches(pair.window, window->objectName()))
            continue;
        if ((Matches(pair.first, a->objectName()) && Matches(pair.second, b->objectName())) ||
            (Matches(pair.first, b->objectName()) && Matches(pair.second, a->objectName())))
            return true;
    }
    return false;
}

} // namespace

QStringList CheckWindow(QWidget* window, const QList<AllowedOverlap>& allowed, const QList<AllowedOutside>& outside)
{
    QStringList findings;
    QList<QWidget*> texts;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || InsideToolkitWidget(widget, window))
            continue;
        CheckText(widget, findings);
        CheckPlace(window, widget, outside, findings);
        if (HoldsText(widget))
            texts << widget;
    }
    QList<QRect> shown;
    for (const QWidget* text : texts)
        shown << ShownRect(text, window);
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = i + 1; j < texts.size(); ++j) {
            if (texts[i]->isAncestorOf(texts[j]) || texts[j]->isAncestorOf(texts[i]))
                continue;
            const QRect overlap = shown[i] & shown[j];
            if (overlap.isEmpty() || Allowed(allowed, window, texts[i], texts[j]))
                continue;
            findings << QStringLiteral("overlap: %1 and %2 share %3x%4 at %5,%6")
                            .arg(Describe(texts[i]), Describe(texts[j]))
                            .arg(overlap.width())
                            .arg(overlap.height())
                            .arg(overlap.x())
                            .arg(overlap.y());
        }
    }
    return findings;
}

QString SaveWindowPicture(QWidget* window, const QString& name)
{
    const QDir dir(QStringLiteral(VANTOR_WINDOW_PICTURES));
    if (!dir.mkpath(QStringLiteral(".")))
        return QString();
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    const QString path = dir.filePath(file + QStringLiteral(".png"));
    // Fast compression: a window's pictures are many, and are there to be
    // looked at.
    return window->grab().save(path, "PNG", 80) ? path : QString();
}

namespace {

// A PDF reader's boxes are rounded and a glyph's side bearing may reach
// into its neighbour's: less than this is not an overlap.
constexpr double kPrintSlack = 1.0;

QString Unescape(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// The words of a page in lines, top to bottom, each line left to right.
QList<QList<PrintedWord>> LinesOf(const PrintedPage& page)
{
    QList<PrintedWord> words = page.words;
    std::sort(words.begin(), words.end(), [](const PrintedWord& a, const PrintedWord& b) {
        return a.box.top() != b.box.top() ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    QList<QList<PrintedWord>> lines;
    for (const PrintedWord& word : words) {
        const double middle = word.box.center().y();
        if (!lines.isEmpty() && middle >= lines.last().first().box.top() && middle <= lines.last().first().box.bottom())
            lines.last() << word;
        else
            lines.append({word});
    }
    for (auto& line : lines)
        std::sort(line.begin(), line.end(),
                  [](const PrintedWord& a, const PrintedWord& b) { return a.box.left() < b.box.left(); });
    return lines;
}

QString TextOf(const QList<PrintedWord>& line)
{
    QStringList texts;
    for (const PrintedWord& word : line)
        texts << word.text;
    return texts.join(QLatin1Char(' '));
}

QString Where(int page, const PrintedWord& word)
{
    return QStringLiteral("page %1 \"%2\" at %3,%4").arg(page).arg(word.text).arg(word.box.left(), 0, 'f', 1).arg(
        word.box.top(), 0, 'f', 1);
}

// How far a title's line may stand off the page's centre: a PDF reader's
// boxes take in a glyph's side bearings.
constexpr double kCentreSlack = 3.0;

QRectF BoxOf(const QList<PrintedWord>& line)
{
    QRectF box;
    for (const PrintedWord& word : line)
        box = box.isNull() ? word.box : box.united(word.box);
    return box;
}

QString Squeezed(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.remove(blanks);
}

// A page's lines above its foot, and where the foot begins (the bottom
// margin where the page has no foot).
struct PageBody {
    QList<QList<PrintedWord>> lines;
    double footTop = 0.0;
};

bool IsFoot(const QList<PrintedWord>& line)
{
    static const QRegularExpression foot(QStringLiteral("^Page [0-9]+$"));
    return foot.match(TextOf(line)).hasMatch();
}

QList<PageBody> BodiesOf(const QList<PrintedPage>& pages, const QMarginsF& margins)
{
    QList<PageBody> bodies;
    for (const PrintedPage& page : pages) {
        PageBody body{LinesOf(page), page.size.height() - margins.bottom()};
        if (!body.lines.isEmpty() && IsFoot(body.lines.last()))
            body.footTop = BoxOf(body.lines.takeLast()).top();
        bodies << body;
    }
    return bodies;
}

QString Abridged(const QString& text)
{
    return text.size() > 50 ? text.left(47) + QStringLiteral("...") : text;
}

void CheckMargins(const QMarginsF& margins, QStringList& findings)
{
    if (std::abs(margins.left() - margins.right()) > kPrintSlack)
        findings << QStringLiteral("the page's left and right margins differ: %1 and %2 points")
                        .arg(margins.left())
                        .arg(margins.right());
    if (std::abs(margins.top() - margins.bottom()) > kPrintSlack)
        findings << QStringLiteral("the page's top and bottom margins differ: %1 and %2 points")
                        .arg(margins.top())
                        .arg(margins.bottom());
}

// Each title: the lines that read it, one after another on a page, each
// centred between the page's edges.
void CheckTitles(const QList<PrintedPage>& pages, const QList<PageBody>& bodies, const QStringList& titles,
                 QStringList& findings)
{
    for (const QString& title : titles) {
        const QString wanted = Squeezed(title);
        bool found = false;
        for (int p = 0; p < bodies.size() && !found; ++p) {
            const auto& lines = bodies[p].lines;
            for (int i = 0; i < lines.size() && !found; ++i) {
                QString rest = wanted;
                int end = i;
                while (end < lines.size() && !rest.isEmpty()) {
                    const QString text = Squeezed(TextOf(lines[end]));
                    if (text.isEmpty() || !rest.startsWith(text) || (end == i && text.size() < std::min<qsizetype>(8, wanted.size())))
                        break;
                    rest = rest.mid(text.size());
                    ++end;
                }
                if (end == i || !rest.isEmpty())
                    continue;
                found = true;
                for (int k = i; k < end; ++k) {
                    const QRectF box = BoxOf(lines[k]);
                    const double centre = pages[p].size.width() / 2;
                    if (std::abs(box.center().x() - centre) > kCentreSlack)
                        findings << QStringLiteral("title off the centre: page %1 \"%2\" centred at %3, the page at %4")
                                        .arg(p + 1)
                                        .arg(Abridged(TextOf(lines[k])))
                                        .arg(box.center().x(), 0, 'f', 1)
                                        .arg(centre, 0, 'f', 1);
                }
            }
        }
        if (!found)
            findings << QStringLiteral("title not printed: \"%1\"").arg(Abridged(title));
    }
}

// One page's piece of a block.
struct BlockPart {
    int page = 0;
    QRectF box;
    bool beginsPage = false;
};

struct Block {
    QString heading;
    double lineHeight = 0.0;
    QList<BlockPart> parts;
};

QList<Block> BlocksOf(const QList<PageBody>& bodies, const PrintoutExpectation& expected)
{
    QList<Block> blocks;
    if (expected.blockStart.isEmpty())
        return blocks;
    const QRegularExpression start(expected.blockStart);
    bool open = false;
    for (int p = 0; p < bodies.size(); ++p) {
        for (int i = 0; i < bodies[p].lines.size(); ++i) {
            const auto& line = bodies[p].lines[i];
            const QRectF box = BoxOf(line);
            if (start.match(line.first().text).hasMatch()) {
                blocks.append(Block{TextOf(line), box.height(), {}});
                open = true;
            } else if (expected.blockEnds.contains(line.first().text)) {
                open = false;
            }
            if (!open)
                continue;
            auto& parts = blocks.last().parts;
            if (parts.isEmpty() || parts.last().page != p)
                parts.append(BlockPart{p, box, i == 0});
            else
                parts.last().box = parts.last().box.united(box);
        }
    }
    return blocks;
}

// The height a block takes on one page: its pieces and a line between each
// two.
double HeightOf(const Block& block)
{
    double height = 0.0;
    for (const BlockPart& part : block.parts)
        height += part.box.height();
    return height + (block.parts.size() - 1) * block.lineHeight;
}

// The lines that begin with a block end: the pages they lie on and their box.
struct Closing {
    QList<int> pages;
    QRectF box;
};

Closing ClosingOf(const QList<PageBody>& bodies, const PrintoutExpectation& expected)
{
    Closing closing;
    for (int p = 0; p < bodies.size(); ++p) {
        for (const auto& line : bodies[p].lines) {
            if (!expected.blockEnds.contains(line.first().text))
                continue;
            if (!closing.pages.contains(p))
                closing.pages << p;
            closing.box = closing.box.isNull() ? BoxOf(line) : closing.box.united(BoxOf(line));
        }
    }
    return closing;
}

// A block is cut by a page's end only when it would not have fit where it
// goes on; the first block of the first page, which stays under the
// printout's heading (moved, it would leave the heading alone), only when it
// would not have fit on the rest of that page. A block begins a page only
// when it would not have fit on the rest of the page before (after the
// blank lines between blocks).
void CheckBlocks(const QList<PageBody>& bodies, const PrintoutExpectation& expected, QStringList& findings)
{
    const QList<Block> blocks = BlocksOf(bodies, expected);
    const Closing closing = ClosingOf(bodies, expected);
    for (const Block& block : blocks) {
        const bool underTheHeading = &block == &blocks.first() && block.parts.first().page == 0;
        double height = HeightOf(block);
        // The last block takes the closing lines with it where they share
        // its page: both had to fit on the page before.
        if (expected.closingWithLastBlock && &block == &blocks.last() && closing.pages.size() == 1 &&
            closing.pages.first() == block.parts.last().page)
            height += 3 * block.lineHeight + closing.box.height();
        const BlockPart& first = block.parts.first();
        if (block.parts.size() > 1 && underTheHeading) {
            // Such a block is cut before its comments, where the empty lines
            // that part them from the rows above show on neither page.
            if (height + 5 * block.lineHeight <= bodies[first.page].footTop - first.box.top())
                findings << QStringLiteral("block cut by the end of page 1 though it fits on it: \"%1\"")
                                .arg(Abridged(block.heading));
        } else if (block.parts.size() > 1) {
            const BlockPart& next = block.parts[1];
            if (height + 2 * block.lineHeight <= bodies[next.page].footTop - next.box.top())
                findings << QStringLiteral("block cut by the end of page %1 though it fits on a page: \"%2\"")
                                .arg(first.page + 1)
                                .arg(Abridged(block.heading));
        }
        if (first.beginsPage && first.page > 0) {
            const PageBody& before = bodies[first.page - 1];
            const double used = before.lines.isEmpty() ? 0.0 : BoxOf(before.lines.last()).bottom();
            if (used + height + 3 * block.lineHeight <= before.footTop)
                findings << QStringLiteral("block begins page %1 though it fits on page %2: \"%3\"")
                                .arg(first.page + 1)
                                .arg(first.page)
                                .arg(Abridged(block.heading));
        }
    }
}

// The lines that begin with a block end (footer rows, the signature): on one
// page, and that page holds the last block, or its end.
void CheckClosing(const QList<PageBody>& bodies, const PrintoutExpectation& expected, QStringList& findings)
{
    if (!expected.closingWithLastBlock)
        return;
    const auto [pages, box] = ClosingOf(bodies, expected);
    if (pages.isEmpty()) {
        findings << QStringLiteral("no footer rows and no signature printed");
        return;
    }
    if (pages.size() > 1) {
        QStringList numbers;
        for (int p : pages)
            numbers << QString::number(p + 1);
        findings << QStringLiteral("footer rows and signature split over pages %1").arg(numbers.join(QStringLiteral(", ")));
        return;
    }
    const QList<Block> blocks = BlocksOf(bodies, expected);
    if (blocks.isEmpty())
        return;
    const Block& last = blocks.last();
    if (last.parts.last().page != pages.first())
        findings << QStringLiteral("footer rows and signature alone on page %1, away from the last block on page %2")
                        .arg(pages.first() + 1)
                        .arg(last.parts.last().page + 1);
}

void CheckShown(const QList<PageBody>& bodies, const QStringList& shown, QStringList& findings)
{
    QString all;
    for (const PageBody& body : bodies)
        for (const auto& line : body.lines)
            all += Squeezed(TextOf(line));
    qsizetype from = 0;
    for (const QString& text : shown) {
        const QString wanted = Squeezed(text);
        const qsizetype at = all.indexOf(wanted, from);
        if (at < 0) {
            findings << QStringLiteral("not shown whole: \"%1\"").arg(Abridged(text));
            continue;
        }
        from = at + wanted.size();
    }
}

} // namespace

QList<PrintedPage> ReadPdfPages(const QString& pdf, QString* error)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!reader.waitForFinished(30000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext could not read %1: %2").arg(pdf, QString::fromUtf8(reader.readAllStandardError()));
        return {};
    }
    static const QRegularExpression pageTag(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordTag(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">(.*)</word>"));
    QList<PrintedPage> pages;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (const auto page = pageTag.match(line); page.hasMatch()) {
            pages.append(PrintedPage{QSizeF(page.captured(1).toDouble(), page.captured(2).toDouble()), {}});
        } else if (const auto word = wordTag.match(line); word.hasMatch() && !pages.isEmpty()) {
            const QPointF topLeft(word.captured(1).toDouble(), word.captured(2).toDouble());
            const QPointF bottomRight(word.captured(3).toDouble(), word.captured(4).toDouble());
            // A ligature the font drew reads as its letters.
            const QString text = Unescape(word.captured(5)).normalized(QString::NormalizationForm_KC);
            pages.last().words.append(PrintedWord{QRectF(topLeft, bottomRight), text});
        }
    }
    if (pages.isEmpty() && error)
        *error = QStringLiteral("no page in %1").arg(pdf);
    return pages;
}

QStringList CheckPrintout(const QList<PrintedPage>& pages, const PrintoutExpectation& expected)
{
    QStringList findings;
    QSet<QString> drawnWords;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& text : expected.drawn)
        for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
            drawnWords.insert(word);
    const QString headings = expected.columns.join(QLatin1Char(' '));
    const QString firstHeading = expected.columns.isEmpty() ? QString() : expected.columns.first().split(QLatin1Char(' ')).first();
    int tables = 0;
    double footTop = 0.0;
    for (int index = 0; index < pages.size(); ++index) {
        const PrintedPage& page = pages[index];
        const int number = index + 1;
        const QMarginsF& margins = expected.margins;
        const QRectF inside = QRectF(QPointF(0, 0), page.size)
                                  .adjusted(margins.left() - kPrintSlack, margins.top() - kPrintSlack,
                                            kPrintSlack - margins.right(), kPrintSlack - margins.bottom());
        for (int i = 0; i < page.words.size(); ++i) {
            const PrintedWord& word = page.words[i];
            if (!inside.contains(word.box))
                findings << QStringLiteral("outside the page's margins: %1").arg(Where(number, word));
            if (!drawnWords.contains(word.text))
                findings << QStringLiteral("texts run together: %1").arg(Where(number, word));
            for (int j = i + 1; j < page.words.size(); ++j) {
                const QRectF common = word.box & page.words[j].box;
                if (common.width() > kPrintSlack && common.height() > kPrintSlack)
                    findings << QStringLiteral("overlap: %1 and %2").arg(Where(number, word), Where(number, page.words[j]));
            }
        }
        const QList<QList<PrintedWord>> lines = LinesOf(page);
        for (const auto& line : lines) {
            if (firstHeading.isEmpty() || line.first().text != firstHeading)
                continue;
            ++tables;
            if (TextOf(line) != headings)
                findings << QStringLiteral("table headings on page %1 read \"%2\", not \"%3\"").arg(number).arg(TextOf(line), headings);
        }
        const QString foot = lines.isEmpty() ? QString() : TextOf(lines.last());
        if (!expected.numbered) {
            if (!lines.isEmpty() && IsFoot(lines.last()))
                findings << QStringLiteral("page %1 carries a page footer: \"%2\"").arg(number).arg(foot);
            continue;
        }
        if (foot != QStringLiteral("Page %1").arg(number)) {
            findings << QStringLiteral("page %1 ends with \"%2\", not its number").arg(number).arg(foot);
            continue;
        }
        const QRectF footBox = BoxOf(lines.last());
        if (index == 0)
            footTop = footBox.top();
        else if (std::abs(footBox.top() - footTop) > kPrintSlack)
            findings << QStringLiteral("the number of page %1 stands at %2, the first page's at %3")
                            .arg(number)
                            .arg(footBox.top(), 0, 'f', 1)
                            .arg(footTop, 0, 'f', 1);
    }
    if (tables != expected.tables)
        findings << QStringLiteral("%1 table heading lines, not %2").arg(tables).arg(expected.tables);
    CheckMargins(expected.margins, findings);
    const QList<PageBody> bodies = BodiesOf(pages, expected.margins);
    CheckTitles(pages, bodies, expected.titles, findings);
    CheckBlocks(bodies, expected, findings);
    CheckClosing(bodies, expected, findings);
    CheckShown(bodies, expected.shown, findings);
    return findings;
}

QStringList SavePrintoutPictures(const QString& pdf, const QString& name)
{
    const QString prefix = LookPath(name);
    QProcess converter;
    converter.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, prefix});
    if (!converter.waitForFinished(30000))
        return {};
    const QFileInfo first(prefix);
    QStringList files;
    for (const QString& file : first.dir().entryList({first.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        files << first.dir().filePath(file);
    return files;
}

} // namespace testsupport
