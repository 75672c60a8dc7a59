/*
 * Builds word-processor documents from a template without a word processor. FromTemplate reads the
 * package into a map of named parts, takes the main part out and parses it into a list of blocks,
 * and DocumentXml writes that part afresh when SaveAsNew packs the map again. Table, Row, Cell and
 * Shading are light handles: they hold the shared table data and 1-based positions, and look the
 * target up again when used. Whatever the reader skips in the main part is not in the saved
 * document, while the other parts are carried over as bytes.
 */
#include "platform/wordproc/WordDocument.h"

#include "common/RegularFile.h"
#include "common/VbError.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace wordproc {

namespace {

// The reader looks attributes up under this namespace but compares element names by their local
// name alone; the writer binds the same address to the prefix w.
const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
// This is the page width less both margins that DocumentXml writes, 11906 - 2 * 1134 = 9638, so
// the three numbers change together.
constexpr int kTableWidth = 9638; // twips: an A4 page less 2 cm margins

// Being noreturn, this can stand as the last statement of functions that return a value, such as
// TablesItem, where falling out of the loop means nothing was found.
[[noreturn]] void NoSuchMember(const QString& what)
{
    throw VbError(5941, QStringLiteral("The requested member of the collection does not exist: %1").arg(what));
}

// Reading problems with the template end here, so a caller of FromTemplate gets one error number
// with the path and the reason in the text.
[[noreturn]] void TemplateUnreadable(const QString& path, const QString& why)
{
    throw VbError(5151, QStringLiteral("The template %1 could not be read: %2").arg(path, why));
}

// ---- reading the template --------------------------------------------------

// A column or cell width of the template, in twips. A width wider than the
// widest page a word processor makes is damage, and is taken as that page, so
// the widths of a row always add up within an int.
int TemplateWidth(QStringView text)
{
    // Text that is not a number gives 0 and a negative number is raised to 0; ReadTable takes a
    // cell width of 0 as "not given" and falls back on the grid.
    constexpr int kWidestPage = 31680; // 22 inches
    return std::clamp(text.toInt(), 0, kWidestPage);
}

// The template is a few tens of kilobytes; anything near this is not ours.
constexpr qint64 kMaxTemplateBytes = 32 * 1024 * 1024;

// Returns the archive's files as a map from part name to unpacked bytes. The size limit given to
// OpenFile is for the archive file itself. Of two entries with the same name the later one stays
// in the map.
QMap<QString, QByteArray> ReadZip(const QString& path)
{
    int fd = -1;
    QString refusal;
    const regularfile::Check check = regularfile::OpenFile(path, kMaxTemplateBytes, fd, &refusal);
    if (check == regularfile::Check::Missing)
        TemplateUnreadable(path, QStringLiteral("it does not exist"));
    // `refusal` holds the reason here, while a missing file got its own wording above.
    if (check != regularfile::Check::Regular)
        TemplateUnreadable(path, refusal);
    int err = 0;
    // The archive takes the descriptor over when it opens; else it is ours.
    zip_t* zip = zip_fdopen(fd, 0, &err);
    if (!zip) {
        ::close(fd);
        // The text belongs to the error object, so it is copied into a QString before
        // zip_error_fini releases it.
        zip_error_t error;
        zip_error_init_with_code(&error, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        TemplateUnreadable(path, why);
    }
    QMap<QString, QByteArray> parts;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // The size is needed to allocate the buffer below, so an entry that does not tell its name
        // and size is passed over.
        if (zip_stat_index(zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            continue;
        const QString name = QString::fromUtf8(st.name);
        // Archives mark a folder by a name that ends in a slash; it has no bytes of its own to
        // keep.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        zip_file_t* file = zip_fopen_index(zip, i, 0);
        // An entry that cannot be opened is left out of the map. If it was the main part,
        // FromTemplate then reports it as absent.
        if (!file)
            continue;
        QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        // A short read leaves part of the uninitialized buffer unfilled, so the data must not be
        // used. The archive is let go before the throw, which would skip the zip_discard at the
        // end.
        if (read != static_cast<zip_int64_t>(st.size)) {
            zip_discard(zip);
            TemplateUnreadable(path, QStringLiteral("the part %1 is damaged").arg(name));
        }
        parts.insert(name, data);
    }
    // Discarding closes the archive, and the descriptor it took over, without writing anything
    // back.
    zip_discard(zip);
    return parts;
}

// The element's mere presence switches the property on: <w:b/> without a value is true, and so is
// w:val="1", while "0" and "false" switch it off.
bool TruthAttribute(const QXmlStreamReader& xml)
{
    const QStringView v = xml.attributes().value(W, QStringLiteral("val"));
    return v.isEmpty() || (v != QLatin1String("0") && v != QLatin1String("false"));
}

// Expects the reader on the paragraph's start tag and leaves it on the matching end tag, so the
// caller's loop goes on with the next sibling. Runs are flattened into a list of inline items,
// each with its own look, and bookmark marks keep their place between them.
Paragraph ReadParagraph(QXmlStreamReader& xml)
{
    Paragraph p;
    bool bold = false;
    int halfPoints = 0;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == QLatin1String("pPr")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("pStyle"))
                    p.style = xml.attributes().value(W, QStringLiteral("val")).toString();
                else if (xml.name() == QLatin1String("jc"))
                    p.align = xml.attributes().value(W, QStringLiteral("val")).toString();
                // The skip moves past this element's end tag. Without it the next
                // readNextStartElement would meet that end tag, return false and end the loop
                // before the remaining properties.
                xml.skipCurrentElement();
            }
        } else if (n == QLatin1String("r")) {
            // Bold and size belong to one run, so they start afresh here; otherwise a plain run
            // would inherit the look of the run before it.
            bold = false;
            halfPoints = 0;
            while (xml.readNextStartElement()) {
                const QStringView rn = xml.name();
                if (rn == QLatin1String("rPr")) {
                    while (xml.readNextStartElement()) {
                        if (xml.name() == QLatin1String("b"))
                            bold = TruthAttribute(xml);
                        else if (xml.name() == QLatin1String("sz"))
                            halfPoints = xml.attributes().value(W, QStringLiteral("val")).toInt();
                        xml.skipCurrentElement();
                    }
                } else if (rn == QLatin1String("t")) {
                    Inline run;
                    // readElementText itself moves to the end tag, so this branch needs no skip. A
                    // run of text, tab and text becomes three items with the same look.
                    run.text = xml.readElementText();
                    run.bold = bold;
                    run.halfPoints = halfPoints;
                    p.items << run;
                } else {
                    // Tabs and breaks are kept as characters in ordinary text items, so Text()
                    // shows them; WriteRunText turns them back into elements.
                    if (rn == QLatin1String("tab") || rn == QLatin1String("br")) {
                        Inline run;
                        run.text = rn == QLatin1String("tab") ? QStringLiteral("\t") : QStringLiteral("\n");
                        run.bold = bold;
                        run.halfPoints = halfPoints;
                        p.items << run;
                    }
                    xml.skipCurrentElement();
                }
            }
        } else if (n == QLatin1String("bookmarkStart") || n == QLatin1String("bookmarkEnd")) {
            // An end mark normally carries just the id, not the name, which is why FindBookmarkEnd
            // goes from the name to the id first.
            Inline mark;
            mark.kind = n == QLatin1String("bookmarkStart") ? Inline::BookmarkStart : Inline::BookmarkEnd;
            mark.id = xml.attributes().value(W, QStringLiteral("id")).toInt();
            mark.name = xml.attributes().value(W, QStringLiteral("name")).toString();
            p.items << mark;
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return p;
}

// Like ReadParagraph, starts on the table's start tag and ends on its end tag. Rows, cells, widths
// and paragraphs are kept; other table properties are skipped, and WriteTable writes its own
// borders and layout.
std::shared_ptr<TableData> ReadTable(QXmlStreamReader& xml)
{
    auto table = std::make_shared<TableData>();
    // The grid's column widths come before the rows in the file, so they are known by the time a
    // cell without a width needs them.
    QList<int> grid;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("tblGrid")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("gridCol"))
                    grid << TemplateWidth(xml.attributes().value(W, QStringLiteral("w")));
                xml.skipCurrentElement();
            }
        } else if (xml.name() == QLatin1String("tr")) {
            RowData row;
            // Index of the grid column where the next cell of this row begins.
            int gridAt = 0;
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("tc")) {
                    xml.skipCurrentElement();
                    continue;
                }
                CellData cell;
                // A new CellData comes with a paragraph of its own; it is removed so that the cell
                // does not start with an extra empty line.
                cell.paragraphs.clear();
                int span = 1;
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("tcPr")) {
                        while (xml.readNextStartElement()) {
                            if (xml.name() == QLatin1String("tcW"))
                                cell.width = TemplateWidth(xml.attributes().value(W, QStringLiteral("w")));
                            else if (xml.name() == QLatin1String("gridSpan"))
                                span = qMax(1, xml.attributes().value(W, QStringLiteral("val")).toInt());
                            xml.skipCurrentElement();
                        }
                    } else if (xml.name() == QLatin1String("p")) {
                        cell.paragraphs << ReadParagraph(xml);
                    } else {
                        xml.skipCurrentElement();
                    }
                }
                // A cell without a usable width takes the sum of the grid columns it covers. With
                // a grid of 2000, 3000 and 4000, a second cell spanning two columns gets 3000 +
                // 4000 = 7000. The check against the grid's size copes with a span that runs past
                // the last column.
                if (cell.width <= 0) {
                    for (int g = gridAt; g < gridAt + span && g < grid.size(); ++g)
                        cell.width += grid.at(g);
                }
                // Advances for cells with a width of their own too, or a later cell without one
                // would add up the wrong columns.
                gridAt += span;
                // A cell needs at least one paragraph in the file format, even when it is empty.
                if (cell.paragraphs.isEmpty())
                    cell.paragraphs << Paragraph();
                row.cells << cell;
            }
            table->rows << row;
        } else {
            xml.skipCurrentElement();
        }
    }
    return table;
}

// Turns the main part into blocks, each holding either a paragraph or a table. The rest of the
// code relies on this: a block without a paragraph has its table dereferenced without a check.
// Other children of the body, such as the section settings, are skipped.
QList<Block> ReadBody(const QByteArray& documentXml, const QString& path)
{
    QList<Block> body;
    QXmlStreamReader xml(documentXml);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("document"))
        TemplateUnreadable(path, QStringLiteral("it holds no document"));
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("body")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            Block block;
            if (xml.name() == QLatin1String("p")) {
                block.paragraph = std::make_shared<Paragraph>(ReadParagraph(xml));
                body << block;
            } else if (xml.name() == QLatin1String("tbl")) {
                block.table = ReadTable(xml);
                body << block;
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // readNextStartElement returns false both at an end tag and on malformed XML, so the loops
    // above end the same way in either case and the error has to be asked for here.
    if (xml.hasError())
        TemplateUnreadable(path, xml.errorString());
    // The body always ends with a paragraph, as a word processor keeps it.
    if (body.isEmpty() || !body.last().paragraph) {
        Block last;
        last.paragraph = std::make_shared<Paragraph>();
        body << last;
    }
    return body;
}

// ---- writing ------------------------------------------------------------

QString ColourOfIndex(int index)
{
    // The index picks the entry directly, with red first in the RRGGBB text: 2 gives 0000FF, blue,
    // and 6 gives FF0000, red. Entry 0 and numbers outside the table give "auto".
    static const char* const colours[] = {"auto",   "000000", "0000FF", "00FFFF", "00FF00", "FF00FF",
                                          "FF0000", "FFFF00", "FFFFFF", "000080", "008080", "008000",
                                          "800080", "800000", "808000", "808080", "C0C0C0"};
    if (index < 0 || index > 16)
        return QStringLiteral("auto");
    return QString::fromLatin1(colours[index]);
}

// The texture counts tenths of a percent. 125 becomes 12 by whole division and gives "pct12"; 1000
// and above is solid. A percentage the set does not hold, such as 30 / 10 = 3, falls back to
// "clear", so no pattern name outside the set is written.
QString PatternOfTexture(int texture)
{
    if (texture <= 0)
        return QStringLiteral("clear");
    if (texture >= 1000)
        return QStringLiteral("solid");
    static const QSet<int> known = {5, 10, 12, 15, 20, 25, 30, 35, 37, 40, 45, 50,
                                    55, 60, 62, 65, 70, 75, 80, 85, 87, 90, 95};
    const int percent = texture / 10;
    return known.contains(percent) ? QStringLiteral("pct%1").arg(percent) : QStringLiteral("clear");
}

// Writes the content of one run, turning control characters into elements: "a", tab, "b", CR LF,
// "c" becomes a text, a tab, a text, a single break and a text.
void WriteRunText(QXmlStreamWriter& x, const QString& text)
{
    QString piece;
    // Ends the text gathered so far. It has to run before a tab or break is written, or the text
    // in front of it would come out behind it.
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        x.writeStartElement(QStringLiteral("w:t"));
        // Without this attribute a word processor may drop spaces at the start or end of the
        // piece, and words in neighbouring runs would join.
        x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        x.writeCharacters(piece);
        x.writeEndElement();
        piece.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\t')) {
            flush();
            x.writeEmptyElement(QStringLiteral("w:tab"));
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            // Steps over the LF of a CR LF pair so that the pair makes one break and not two.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            x.writeEmptyElement(QStringLiteral("w:br"));
        } else if (c.unicode() >= 0x20 || c == QLatin1Char('\t')) {
            // The remaining control characters below 0x20 are dropped, because XML 1.0 cannot hold
            // them.
            piece += c;
        }
    }
    flush();
}

void WriteParagraph(QXmlStreamWriter& x, const Paragraph& p)
{
    x.writeStartElement(QStringLiteral("w:p"));
    // The properties come first in the paragraph, style before alignment, as the format's schema
    // orders them. They are left out altogether when there is nothing to say.
    if (!p.style.isEmpty() || !p.align.isEmpty()) {
        x.writeStartElement(QStringLiteral("w:pPr"));
        if (!p.style.isEmpty()) {
            x.writeEmptyElement(QStringLiteral("w:pStyle"));
            x.writeAttribute(QStringLiteral("w:val"), p.style);
        }
        if (!p.align.isEmpty()) {
            x.writeEmptyElement(QStringLiteral("w:jc"));
            x.writeAttribute(QStringLiteral("w:val"), p.align);
        }
        x.writeEndElement();
    }
    for (const Inline& item : p.items) {
        // Bookmark marks stand between runs as children of the paragraph, so they are written
        // before any run element is opened.
        if (item.kind == Inline::BookmarkStart) {
            x.writeEmptyElement(QStringLiteral("w:bookmarkStart"));
            x.writeAttribute(QStringLiteral("w:id"), QString::number(item.id));
            x.writeAttribute(QStringLiteral("w:name"), item.name);
            continue;
        }
        if (item.kind == Inline::BookmarkEnd) {
            x.writeEmptyElement(QStringLiteral("w:bookmarkEnd"));
            x.writeAttribute(QStringLiteral("w:id"), QString::number(item.id));
            continue;
        }
        // An item without text gives no run. CellData::SetText makes such an item for an empty
        // line, and the paragraph itself is still written for it.
        if (item.text.isEmpty())
            continue;
        x.writeStartElement(QStringLiteral("w:r"));
        // The look must precede the text inside a run. A size of 0 means none was given, so the
        // paragraph's style decides.
        if (item.bold || item.halfPoints > 0) {
            x.writeStartElement(QStringLiteral("w:rPr"));
            if (item.bold)
                x.writeEmptyElement(QStringLiteral("w:b"));
            if (item.halfPoints > 0) {
                x.writeEmptyElement(QStringLiteral("w:sz"));
                x.writeAttribute(QStringLiteral("w:val"), QString::number(item.halfPoints));
            }
            x.writeEndElement();
        }
        WriteRunText(x, item.text);
        x.writeEndElement();
    }
    x.writeEndElement();
}

// The table's grid: every cell edge of every row is a grid line, so split
// and merged cells all fit it.
QList<int> GridLines(const TableData& t)
{
    QList<int> lines{0};
    for (const RowData& row : t.rows) {
        int at = 0;
        for (const CellData& cell : row.cells) {
            // A cell counts as at least 1 twip wide, so its two edges stay distinct and it covers
            // at least one grid column. WriteTable must add up widths in the same way to find its
            // edges again.
            at += qMax(1, cell.width);
            lines << at;
        }
    }
    std::sort(lines.begin(), lines.end());
    // std::unique removes neighbouring duplicates, so the sort has to come first.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Derives the grid from the cells, then describes each cell by how many grid columns it covers.
// Rows split or merged differently can so share one table.
void WriteTable(QXmlStreamWriter& x, const TableData& t)
{
    const QList<int> lines = GridLines(t);
    x.writeStartElement(QStringLiteral("w:tbl"));
    x.writeStartElement(QStringLiteral("w:tblPr"));
    x.writeEmptyElement(QStringLiteral("w:tblW"));
    x.writeAttribute(QStringLiteral("w:w"), QString::number(lines.last()));
    x.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
    x.writeStartElement(QStringLiteral("w:tblBorders"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        x.writeEmptyElement(QStringLiteral("w:") + QLatin1String(side));
        x.writeAttribute(QStringLiteral("w:val"), QStringLiteral("single"));
        x.writeAttribute(QStringLiteral("w:sz"), QStringLiteral("4"));
        x.writeAttribute(QStringLiteral("w:space"), QStringLiteral("0"));
        x.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
    }
    x.writeEndElement();
    // Fixed layout makes the word processor keep the given widths instead of fitting the columns
    // to their contents.
    x.writeEmptyElement(QStringLiteral("w:tblLayout"));
    x.writeAttribute(QStringLiteral("w:type"), QStringLiteral("fixed"));
    x.writeEndElement(); // tblPr
    x.writeStartElement(QStringLiteral("w:tblGrid"));
    // The grid columns are the gaps between neighbouring lines: 0, 2000, 3000, 6000 gives 2000,
    // 1000 and 3000.
    for (int i = 1; i < lines.size(); ++i) {
        x.writeEmptyElement(QStringLiteral("w:gridCol"));
        x.writeAttribute(QStringLiteral("w:w"), QString::number(lines.at(i) - lines.at(i - 1)));
    }
    x.writeEndElement();
    for (const RowData& row : t.rows) {
        x.writeStartElement(QStringLiteral("w:tr"));
        int at = 0;
        int end = 0;
        for (const CellData& cell : row.cells)
            end += qMax(1, cell.width);
        const int after = static_cast<int>(lines.size() - 1 - lines.indexOf(end));
        if (after > 0) {
            x.writeStartElement(QStringLiteral("w:trPr"));
            x.writeEmptyElement(QStringLiteral("w:gridAfter"));
            x.writeAttribute(QStringLiteral("w:val"), QString::number(after));
            x.writeEndElement();
        }
        for (const CellData& cell : row.cells) {
            const int from = lines.indexOf(at);
            at += qMax(1, cell.width);
            const int span = static_cast<int>(lines.indexOf(at) - from);
            x.writeStartElement(QStringLiteral("w:tc"));
            x.writeStartElement(QStringLiteral("w:tcPr"));
            x.writeEmptyElement(QStringLiteral("w:tcW"));
            x.writeAttribute(QStringLiteral("w:w"), QString::number(cell.width));
            x.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
            if (span > 1) {
                x.writeEmptyElement(QStringLiteral("w:gridSpan"));
                x.writeAttribute(QStringLiteral("w:val"), QString::number(span));
            }
            // Shading is written once one of its setters has been used; an untouched cell stays
            // free of it.
            if (cell.shading.set) {
                x.writeEmptyElement(QStringLiteral("w:shd"));
                x.writeAttribute(QStringLiteral("w:val"), PatternOfTexture(cell.shading.Texture));
                x.writeAttribute(QStringLiteral("w:color"), ColourOfIndex(cell.shading.ForegroundPatternColorIndex));
                x.writeAttribute(QStringLiteral("w:fill"), ColourOfIndex(cell.shading.BackgroundPatternColorIndex));
            }
            // 1 is centred and 3 is bottom. Other values write nothing, which leaves the cell at
            // the format's default, the top.
            if (cell.verticalAlignment == 1 || cell.verticalAlignment == 3) {
                x.writeEmptyElement(QStringLiteral("w:vAlign"));
                x.writeAttribute(QStringLiteral("w:val"),
                                 cell.verticalAlignment == 1 ? QStringLiteral("center") : QStringLiteral("bottom"));
            }
            x.writeEndElement(); // tcPr
            for (const Paragraph& p : cell.paragraphs)
                WriteParagraph(x, p);
            x.writeEndElement(); // tc
        }
        x.writeEndElement(); // tr
    }
    x.writeEndElement(); // tbl
}

// Packs the parts into an archive at `path`, replacing what the file held. SaveAsNew needs that,
// since it passes the name of a temporary file that already exists. On failure it returns false
// and puts the reason into `error` when one is given.
bool WriteZip(const QString& path, const QMap<QString, QByteArray>& parts, QString* error)
{
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip) {
        if (error)
            *error = QStringLiteral("the archive could not be created (libzip error %1)").arg(err);
        return false;
    }
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it) {
        // The last argument, 0, leaves the bytes in our ownership. libzip does not copy them and
        // reads them in zip_close, so `parts` has to stay unchanged until then.
        zip_source_t* source = zip_source_buffer(zip, it.value().constData(),
                                                 static_cast<zip_uint64_t>(it.value().size()), 0);
        // The archive takes the source over when the add succeeds; after a failed add it is still
        // ours to free.
        if (!source || zip_file_add(zip, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            // The message lives in the archive object, so it is read before zip_discard destroys
            // it.
            if (error)
                *error = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            return false;
        }
    }
    // The file is really written here, so a full disk shows up at this point. A failed close
    // leaves the archive open, hence the discard.
    if (zip_close(zip) != 0) {
        if (error)
            *error = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        return false;
    }
    return true;
}

// Holds the one application that Application::Create hands out. This reference keeps it and its
// documents alive after callers drop theirs.
std::shared_ptr<Application>& TheApplication()
{
    static std::shared_ptr<Application> app;
    return app;
}

// Create looks at this before the shared application, so creation fails even when one already
// exists.
bool creationFails = false;

// An empty function means no opener was set, and OpenWithDesktop then asks the desktop.
DocumentOpener& Opener()
{
    static DocumentOpener opener;
    return opener;
}

// Finds the paragraph holding a bookmark's end, anywhere in the body.
Paragraph* FindBookmarkEnd(QList<Block>& body, const QString& name, int* endIndex)
{
    // Looks for the end mark with the given id and stores its index among the paragraph's items.
    // endIndex is left alone when nothing is found.
    auto searchParagraphs = [&](QList<Paragraph>& paragraphs, int id) -> Paragraph* {
        for (Paragraph& p : paragraphs) {
            for (int i = 0; i < p.items.size(); ++i) {
                if (p.items.at(i).kind == Inline::BookmarkEnd && p.items.at(i).id == id) {
                    *endIndex = i;
                    return &p;
                }
            }
        }
        return nullptr;
    };
    // Works in two passes, name to id and then id to end mark, because the end may lie in another
    // paragraph than the start. -1 stands for not found. The first pass does not stop at a hit, so
    // of several starts with the same name the last one counts.
    int id = -1;
    auto findStart = [&](const Paragraph& p) {
        for (const Inline& item : p.items) {
            if (item.kind == Inline::BookmarkStart && item.name.compare(name, Qt::CaseInsensitive) == 0)
                id = item.id;
        }
    };
    for (Block& b : body) {
        if (b.paragraph)
            findStart(*b.paragraph);
        else
            for (RowData& r : b.table->rows)
                for (CellData& c : r.cells)
                    for (const Paragraph& p : c.paragraphs)
                        findStart(p);
    }
    if (id < 0)
        return nullptr;
    for (Block& b : body) {
        if (b.paragraph) {
            // The search takes a list, so a body paragraph is put into a one-element copy. The
            // pointer found points into that copy, so the real paragraph is returned instead; the
            // index fits both.
            QList<Paragraph> one{*b.paragraph};
            if (searchParagraphs(one, id))
                return b.paragraph.get();
        } else {
            for (RowData& r : b.table->rows)
                for (CellData& c : r.cells)
                    if (Paragraph* p = searchParagraphs(c.paragraphs, id))
                        return p;
        }
    }
    return nullptr;
}

} // namespace

// ---- model ---------------------------------------------------------------

QString Paragraph::Text() const
{
    // Bookmark marks contribute nothing; tabs and breaks inside the items come through as
    // characters.
    QString text;
    for (const Inline& item : items) {
        if (item.kind == Inline::Text)
            text += item.text;
    }
    return text;
}

// Joins the paragraphs with CR, the same separator on which SetText splits, so text read from one
// cell can be set on another with its paragraphs kept.
QString CellData::Text() const
{
    QStringList lines;
    for (const Paragraph& p : paragraphs)
        lines << p.Text();
    return lines.join(QLatin1Char('\r'));
}

// Replaces the whole content with plain paragraphs, one to a line. The first paragraph's style is
// kept for the new ones; bold, sizes, alignment and bookmarks of the old content are gone. Empty
// text still leaves one empty paragraph.
void CellData::SetText(const QString& text)
{
    QString lines = text;
    // CR LF has to be replaced first. If LF went first, the pair would become two CRs and leave an
    // empty paragraph between the lines.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QString style = paragraphs.isEmpty() ? QString() : paragraphs.first().style;
    paragraphs.clear();
    for (const QString& line : lines.split(QLatin1Char('\r'))) {
        Paragraph p;
        p.style = style;
        Inline run;
        run.text = line;
        p.items << run;
        paragraphs << p;
    }
}

int CellData::Length() const
{
    int n = 0;
    for (const Paragraph& p : paragraphs)
        n += p.Length();
    return n;
}

int RowData::Length() const
{
    // A row counts one position beyond its cells, so even a row without cells moves the positions
    // after it. TableRange and StartOf build on these lengths.
    int n = 1;
    for (const CellData& c : cells)
        n += c.Length();
    return n;
}

int TableData::Length() const
{
    int n = 0;
    for (const RowData& r : rows)
        n += r.Length();
    return n;
}

// The setters hand a change to apply_, which runs it on the cell or cells the handle stands for.
// Setting `set` is what makes WriteTable write the shading; settings not touched are written with
// the values they have.
void Shading::SetTexture(int value)
{
    apply_([value](ShadingData& s) {
        s.Texture = value;
        s.set = true;
    });
}

void Shading::SetForegroundPatternColorIndex(int value)
{
    apply_([value](ShadingData& s) {
        s.ForegroundPatternColorIndex = value;
        s.set = true;
    });
}

void Shading::SetBackgroundPatternColorIndex(int value)
{
    apply_([value](ShadingData& s) {
        s.BackgroundPatternColorIndex = value;
        s.set = true;
    });
}

Cell::Cell(std::shared_ptr<TableData> table, int row, int column)
    : table_(std::move(table)), row_(row), column_(column)
{
    // Called for its check alone: a position outside the table throws when the handle is made and
    // not at its first use.
    Data();
}

// Checks the position again at each call, because a split or merge through another handle may have
// changed the row since. The reference points into the row's list and goes stale once cells are
// inserted or erased.
CellData& Cell::Data() const
{
    if (!table_ || row_ < 1 || row_ > table_->rows.size() || column_ < 1
        || column_ > table_->rows[row_ - 1].cells.size())
        NoSuchMember(QStringLiteral("cell (%1, %2)").arg(row_).arg(column_));
    return table_->rows[row_ - 1].cells[column_ - 1];
}

QString Cell::Text() const { return Data().Text(); }

void Cell::SetText(const QString& text) { Data().SetText(text); }

Shading Cell::CellShading()
{
    Data();
    // The handle keeps the shared table and the position, not a reference to the cell, which would
    // dangle when the row's list moves. The upper bounds are checked again when the change runs,
    // as a merge may have shortened the row by then.
    auto table = table_;
    const int r = row_;
    const int c = column_;
    return Shading([table, r, c](const std::function<void(ShadingData&)>& change) {
        if (r > table->rows.size() || c > table->rows[r - 1].cells.size())
            NoSuchMember(QStringLiteral("cell (%1, %2)").arg(r).arg(c));
        change(table->rows[r - 1].cells[c - 1].shading);
    });
}

void Cell::SetVerticalAlignment(int value) { Data().verticalAlignment = value; }

int Cell::VerticalAlignment() const { return Data().verticalAlignment; }

// Divides this cell's width among itself and new empty cells to its right; its text stays where it
// is. The row's total width does not change, so its right edge stays on the same grid line.
void Cell::Split(int rows, int columns)
{
    CellData& cell = Data();
    if (rows != 1 || columns < 1)
        throw VbError(5, QStringLiteral("A cell is split into one row of cells here"));
    const int width = cell.width;
    const int each = width / columns;
    // The first cell takes the remainder of the division: 1000 twips in 3 gives 334, 333 and 333.
    cell.width = width - each * (columns - 1);
    // Read before the row grows: inserting moves the cells, `cell` included.
    const QString style = cell.paragraphs.isEmpty() ? QString() : cell.paragraphs.first().style;
    CellData extra;
    extra.width = each;
    extra.paragraphs.first().style = style;
    // column_ counts from 1, so as an index from 0 it names the place just behind this cell.
    // Splitting into one column inserts nothing.
    table_->rows[row_ - 1].cells.insert(column_, columns - 1, extra);
}

// Joins the cells from this one to mergeTo, in either direction, into the leftmost. That cell gets
// the summed width and the non-empty texts as separate paragraphs: "A", "" and "B" become "A" and
// "B".
void Cell::Merge(const Cell& mergeTo)
{
    Data();
    if (mergeTo.table_ != table_ || mergeTo.row_ != row_)
        throw VbError(5, QStringLiteral("Cells merge within their row only"));
    const int last = mergeTo.column_;
    if (last == column_)
        return;
    const int first = qMin(column_, last);
    const int end = qMax(column_, last);
    QList<CellData>& cells = table_->rows[row_ - 1].cells;
    CellData& into = cells[first - 1];
    // The texts are gathered before SetText below overwrites the leftmost cell, whose own text is
    // among them.
    QStringList texts;
    for (int c = first; c <= end; ++c) {
        if (!cells[c - 1].Text().isEmpty())
            texts << cells[c - 1].Text();
    }
    for (int c = first + 1; c <= end; ++c)
        into.width += cells[c - 1].width;
    into.SetText(texts.join(QLatin1Char('\r')));
    // Removes the cells behind the leftmost. Merging 2 to 4 erases the indexes 2 and 3, which are
    // cells 3 and 4. `into` must not be used after this.
    cells.erase(cells.begin() + first, cells.begin() + end);
    // This handle now names the merged cell, even if it was the right end of the range; mergeTo
    // keeps its old column number.
    column_ = first;
}

void Cell::SetWidth(double points, int rulerStyle)
{
    CellData& cell = Data();
    // A point is 20 twips, and adding 0.5 rounds to the nearest: 56.7 points give 1134.
    const int twips = static_cast<int>(points * 20.0 + 0.5);
    QList<CellData>& cells = table_->rows[row_ - 1].cells;
    // Style 2 lets the right-hand neighbour take up the difference. With two cells of 3000,
    // setting the first to 100 points, 2000 twips, widens the second to 4000 and the row still
    // ends at 6000. The neighbour keeps at least 1 twip. With other styles, or in the last column,
    // the row's right edge moves instead.
    if (rulerStyle == 2 && column_ < cells.size()) {
        const int difference = cell.width - twips;
        cells[column_].width = qMax(1, cells[column_].width + difference);
    }
    cell.width = twips;
}

int Cell::WidthTwips() const { return Data().width; }

Shading Row::RowShading()
{
    if (!table_ || row_ < 1 || row_ > table_->rows.size())
        NoSuchMember(QStringLiteral("row %1").arg(row_));
    auto table = table_;
    const int r = row_;
    return Shading([table, r](const std::function<void(ShadingData&)>& change) {
        // Runs over the cells the row has at the time of the change, so cells added by a split
        // since then are shaded too.
        for (CellData& c : table->rows[r - 1].cells)
            change(c.shading);
    });
}

// value() gives an empty row for a number outside the table, so the count is 0 there and nothing
// is thrown.
int Row::CellCount() const { return static_cast<int>(table_->rows.value(row_ - 1).cells.size()); }

int Table::RowsCount() const { return static_cast<int>(data_->rows.size()); }

// The new row copies widths and vertical alignment from the last one, so the columns line up;
// text, style and shading are not copied. In a table without rows the new row has no cells.
Row Table::RowsAdd()
{
    RowData row;
    if (!data_->rows.isEmpty()) {
        for (const CellData& c : data_->rows.last().cells) {
            CellData cell;
            cell.width = c.width;
            cell.verticalAlignment = c.verticalAlignment;
            row.cells << cell;
        }
    }
    data_->rows << row;
    return Row(data_, RowsCount());
}

Row Table::RowsItem(int n) const
{
    if (n < 1 || n > RowsCount())
        NoSuchMember(QStringLiteral("row %1").arg(n));
    return Row(data_, n);
}

Cell Table::CellAt(int row, int column) const { return Cell(data_, row, column); }

void Table::AutoFormat(int format) { data_->autoFormat = format; }

Range Table::TableRange() const
{
    // Positions are worked out from the lengths at this moment; the range holds plain numbers that
    // do not follow later changes.
    const qint32 start = document_->StartOf(*data_);
    return Range(document_, start, start + data_->Length());
}

// ---- document --------------------------------------------------------------

std::unique_ptr<Document> Document::FromTemplate(const QString& templatePath)
{
    const QFileInfo info(templatePath);
    if (templatePath.isEmpty() || !info.exists())
        TemplateUnreadable(templatePath, QStringLiteral("no such file"));
    auto document = std::make_unique<Document>();
    document->parts_ = ReadPackage(templatePath);
    // The main part is taken out of the map because SaveAsNew writes it anew from the blocks; the
    // remaining parts go back as they came. An absent part gives an empty array, so the next check
    // covers both cases.
    const QByteArray main = document->parts_.take(QStringLiteral("word/document.xml"));
    if (main.isEmpty())
        TemplateUnreadable(templatePath, QStringLiteral("it holds no word/document.xml"));
    document->body_ = ReadBody(main, templatePath);
    return document;
}

bool Document::HasBookmark(const QString& name) const
{
    int end = 0;
    // The finder takes a changeable list because BookmarkInsertAfter edits through its result;
    // here the result is just compared with null.
    return FindBookmarkEnd(const_cast<QList<Block>&>(body_), name, &end) != nullptr;
}

QStringList Document::BookmarkNames() const
{
    // Names come in document order, and a name that occurs twice is listed twice.
    QStringList names;
    auto collect = [&](const Paragraph& p) {
        for (const Inline& item : p.items)
            if (item.kind == Inline::BookmarkStart)
                names << item.name;
    };
    for (const Block& b : body_) {
        if (b.paragraph)
            collect(*b.paragraph);
        else
            for (const RowData& r : b.table->rows)
                for (const CellData& c : r.cells)
                    for (const Paragraph& p : c.paragraphs)
                        collect(p);
    }
    return names;
}

QString Document::BookmarkText(const QString& name) const
{
    int end = 0;
    Paragraph* p = FindBookmarkEnd(const_cast<QList<Block>&>(body_), name, &end);
    if (!p)
        NoSuchMember(QStringLiteral("bookmark %1").arg(name));
    // Text between the bookmark's start (when in this paragraph) and its end.
    int id = p->items.at(end).id;
    // Stays 0 when the bookmark began in an earlier paragraph; the text then runs from the
    // beginning of the paragraph that holds the end mark.
    int start = 0;
    for (int i = 0; i < end; ++i)
        if (p->items.at(i).kind == Inline::BookmarkStart && p->items.at(i).id == id)
            start = i + 1;
    QString text;
    for (int i = start; i < end; ++i)
        if (p->items.at(i).kind == Inline::Text)
            text += p->items.at(i).text;
    return text;
}

// Finds the paragraph with the bookmark's end, then the table that contains that very object,
// compared by address and not by content. An unknown bookmark and one that ends outside a table
// both throw.
Table Document::BookmarkTable(const QString& name)
{
    int end = 0;
    const Paragraph* held = FindBookmarkEnd(body_, name, &end);
    for (const Block& b : body_) {
        if (!b.table || !held)
            continue;
        for (const RowData& r : b.table->rows)
            for (const CellData& c : r.cells)
                for (const Paragraph& p : c.paragraphs)
                    if (&p == held)
                        return Table(this, b.table);
    }
    NoSuchMember(QStringLiteral("table of bookmark %1").arg(name));
}

void Document::BookmarkInsertAfter(const QString& name, const QString& text)
{
    int end = 0;
    Paragraph* p = FindBookmarkEnd(body_, name, &end);
    if (!p)
        NoSuchMember(QStringLiteral("bookmark %1").arg(name));
    Inline run;
    run.text = text;
    // The text takes the look of the run before it.
    for (int i = end - 1; i >= 0; --i) {
        if (p->items.at(i).kind == Inline::Text) {
            run.bold = p->items.at(i).bold;
            run.halfPoints = p->items.at(i).halfPoints;
            break;
        }
    }
    // Inserting at the end mark's index pushes the mark back, so the new text lies inside the
    // bookmark. BookmarkText then includes it, and a second call adds its text behind the first.
    p->items.insert(end, run);
}

int Document::TablesCount() const
{
    int n = 0;
    for (const Block& b : body_)
        n += b.table != nullptr;
    return n;
}

Table Document::TablesItem(int n)
{
    int k = 0;
    for (const Block& b : body_) {
        // Counts from 1, and k grows just at tables. A number of 0 or below matches nothing and
        // ends in the error.
        if (b.table && ++k == n)
            return Table(this, b.table);
    }
    NoSuchMember(QStringLiteral("table %1").arg(n));
}

qint32 Document::StartOf(const TableData& table) const
{
    qint32 at = 0;
    for (const Block& b : body_) {
        // Compares addresses, since two tables may hold equal data. The position is the sum of the
        // lengths of the blocks in front.
        if (b.table.get() == &table)
            return at;
        at += b.Length();
    }
    NoSuchMember(QStringLiteral("table"));
}

qint32 Document::Length() const
{
    qint32 n = 0;
    for (const Block& b : body_)
        n += b.Length();
    return n;
}

Table Document::TablesAdd(const Range& range, int numRows, int numColumns)
{
    if (numRows < 1 || numColumns < 1 || numColumns > 63)
        throw VbError(5, QStringLiteral("A table needs at least one row and one column"));
    auto table = std::make_shared<TableData>();
    const int each = kTableWidth / numColumns;
    for (int r = 0; r < numRows; ++r) {
        RowData row;
        for (int c = 0; c < numColumns; ++c) {
            CellData cell;
            // The last column takes the rest of the division so that the row fills the width: four
            // columns give 2409 three times and then 9638 - 7227 = 2411.
            cell.width = c == numColumns - 1 ? kTableWidth - each * (numColumns - 1) : each;
            row.cells << cell;
        }
        table->rows << row;
    }
    qint32 at = 0;
    // A range that starts at or past the end matches no block, and the table then goes to the end
    // of the body.
    int index = static_cast<int>(body_.size());
    for (int i = 0; i < body_.size(); ++i) {
        const qint32 length = body_.at(i).Length();
        // Picks the first block that ends beyond the range's start. With paragraphs of length 5
        // and 3 and a start of 5, 5 < 5 fails and 5 < 8 holds, so the table goes before the
        // second.
        if (range.Start() < at + length) {
            // Inside a table the new one follows it; at a paragraph it goes
            // before that paragraph.
            index = body_.at(i).table ? i + 1 : i;
            break;
        }
        at += length;
    }
    Block block;
    block.table = table;
    body_.insert(index, block);
    // A paragraph has to follow the table: a word processor joins tables that touch, and the body
    // must not end with a table.
    if (index + 1 >= body_.size() || !body_.at(index + 1).paragraph) {
        Block after;
        after.paragraph = std::make_shared<Paragraph>();
        body_.insert(index + 1, after);
    }
    // The handle shares its data with the block just inserted, so later changes through it show up
    // in the saved document.
    return Table(this, table);
}

void Document::ParagraphsAdd()
{
    Block block;
    block.paragraph = std::make_shared<Paragraph>();
    body_ << block;
}

QByteArray Document::DocumentXml() const
{
    QByteArray bytes;
    QXmlStreamWriter x(&bytes);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeStartElement(QStringLiteral("w:document"));
    // The elements are written with a literal "w:" prefix, so the prefix has to be declared here
    // for the names to resolve.
    x.writeNamespace(W, QStringLiteral("w"));
    x.writeNamespace(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                     QStringLiteral("r"));
    x.writeStartElement(QStringLiteral("w:body"));
    for (const Block& b : body_) {
        if (b.paragraph)
            WriteParagraph(x, *b.paragraph);
        else
            WriteTable(x, *b.table);
    }
    // The section settings must be the last child of the body. They describe an A4 page with 2 cm
    // margins, whatever the template had.
    x.writeStartElement(QStringLiteral("w:sectPr"));
    x.writeEmptyElement(QStringLiteral("w:pgSz"));
    x.writeAttribute(QStringLiteral("w:w"), QStringLiteral("11906"));
    x.writeAttribute(QStringLiteral("w:h"), QStringLiteral("16838"));
    x.writeEmptyElement(QStringLiteral("w:pgMar"));
    for (const char* side : {"top", "right", "bottom", "left"})
        x.writeAttribute(QStringLiteral("w:") + QLatin1String(side), QStringLiteral("1134"));
    x.writeAttribute(QStringLiteral("w:header"), QStringLiteral("709"));
    x.writeAttribute(QStringLiteral("w:footer"), QStringLiteral("709"));
    x.writeAttribute(QStringLiteral("w:gutter"), QStringLiteral("0"));
    x.writeEndElement();
    x.writeEndElement(); // body
    x.writeEndElement(); // document
    x.writeEndDocument();
    return bytes;
}

// Writes the package to a temporary file and gives it the final name at the end, so a failed write
// leaves no half-made document there. An existing file is refused and not replaced.
bool Document::SaveAsNew(const QString& path, QString* error) const
{
    // Works on a copy, so the document itself stays unchanged and can be saved again under another
    // name.
    QMap<QString, QByteArray> parts = parts_;
    parts.insert(QStringLiteral("word/document.xml"), DocumentXml());
    const QString types = QStringLiteral("[Content_Types].xml");
    // A document made from a template is a document, not a template.
    parts[types].replace("wordprocessingml.template.main+xml", "wordprocessingml.document.main+xml");

    const QFileInfo target(path);
    QString notAFile;
    if (!regularfile::MayWriteFile(path, &notAFile)) {
        if (error)
            *error = notAFile;
        return false;
    }
    // Gives an early answer before any work is done. A file that appears after this check is
    // caught by the link below.
    if (target.exists()) {
        if (error)
            *error = QStringLiteral("a file of that name already exists");
        return false;
    }
    // Made in the target's own folder because a hard link, and a plain rename, work within one
    // file system.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.vantor-XXXXXX.part"));
    if (!temporary.open()) {
        if (error)
            *error = temporary.errorString();
        return false;
    }
    // Closing keeps the file and its name, so libzip can write to it; it is removed when
    // `temporary` goes out of scope, on the failure paths as well.
    temporary.close();
    if (!WriteZip(temporary.fileName(), parts, error))
        return false;
    // The temporary file is private; the document gets the mode of the
    // user's other new files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(temporary.fileName()).constData(), 0666 & ~mask);
    // A hard link never replaces an existing file; the temporary name goes
    // away with the temporary file.
    if (::link(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        // Saved at once, because the calls that follow may change errno before the message is
        // made.
        const int e = errno;
        if (e == EEXIST) {
            if (error)
                *error = QStringLiteral("a file of that name already exists");
            return false;
        }
        // Reached when the link fails for another reason, for example on a file system without
        // hard links. QFile::rename also refuses to replace an existing file.
        if (!QFile::rename(temporary.fileName(), path)) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(e));
            return false;
        }
        // After the rename the temporary name is gone, so there is nothing left for the temporary
        // file to remove.
        temporary.setAutoRemove(false);
    }
    return true;
}

// Gives one line for each body paragraph and one for each table row, with tabs between the cells.
// A cell of several paragraphs keeps its CRs inside the row's line.
QString Document::PlainText() const
{
    QStringList lines;
    for (const Block& b : body_) {
        if (b.paragraph) {
            lines << b.paragraph->Text();
            continue;
        }
        for (const RowData& r : b.table->rows) {
            QStringList cells;
            for (const CellData& c : r.cells)
                cells << c.Text();
            lines << cells.join(QLatin1Char('\t'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- application ---------------------------------------------------------

std::shared_ptr<Application> Application::Create()
{
    if (creationFails)
        throw VbError(429);
    auto& app = TheApplication();
    // The first call makes the application and later calls share it, together with its open
    // documents.
    if (!app)
        app = std::make_shared<Application>();
    return app;
}

void Application::SetCreationFails(bool fails) { creationFails = fails; }

Document& Application::DocumentsAdd(const QString& templatePath)
{
    // If the template cannot be read, FromTemplate throws before anything is added, and the active
    // document stays the one it was.
    documents_.push_back(Document::FromTemplate(templatePath));
    return *documents_.back();
}

Document* Application::ActiveDocument() const
{
    if (documents_.empty())
        throw VbError(4248, QStringLiteral("This command is not available because no document is open."));
    // The document added last is the active one. The result is not null, as the empty case has
    // thrown.
    return documents_.back().get();
}

// Accepts an archive or a folder with the unpacked package, and gives the same map for both: part
// names relative to the root, with forward slashes.
QMap<QString, QByteArray> ReadPackage(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return ReadZip(path);
    QMap<QString, QByteArray> parts;
    const QDir root(path);
    // Folders still to be read, relative to the root; the empty name is the root itself.
    // Subfolders join the end of the list, so no recursion is needed.
    QList<QString> folders{QString()};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        const QDir dir(root.filePath(folder));
        // Hidden entries are asked for because a package keeps its relations in _rels/.rels, whose
        // name begins with a dot.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString name = folder.isEmpty() ? entry.fileName() : folder + QLatin1Char('/') + entry.fileName();
            if (entry.isDir()) {
                folders << name;
                continue;
            }
            QByteArray bytes;
            QString refusal;
            // One file that cannot be read refuses the whole package. The size limit counts for
            // each file by itself here.
            if (regularfile::ReadFile(entry.absoluteFilePath(), kMaxTemplateBytes, bytes, &refusal)
                != regularfile::Check::Regular)
                TemplateUnreadable(path, QStringLiteral("the part %1 cannot be read: %2").arg(name, refusal));
            parts.insert(name, bytes);
        }
    }
    return parts;
}

bool WritePackage(const QString& path, const QMap<QString, QByteArray>& parts, QString* error)
{
    // Unlike Document::SaveAsNew, this writes straight to `path` and replaces a file that is
    // already there.
    return WriteZip(path, parts, error);
}

void SetDocumentOpener(DocumentOpener opener) { Opener() = std::move(opener); }

bool OpenWithDesktop(const QString& path)
{
    // An opener that was set takes the desktop's place entirely, and its answer is returned as it
    // is.
    if (Opener())
        return Opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace wordproc
