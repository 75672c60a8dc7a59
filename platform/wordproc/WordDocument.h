#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The word-processor stand-in: an in-process document model with the
// operations a report export uses (documents from a template, bookmarks,
// ranges, paragraphs, tables, rows, cells, shading, split, merge, width,
// auto-format), saved as an Office Open XML document (.docx).
//
// Positions count characters as the word processor does: a paragraph is its
// text and one paragraph mark; a table cell its paragraphs (text and mark
// each); a table row ends with one row mark. A missing bookmark, table,
// row or cell raises VbError 5941; a template that cannot be read raises
// 5151.
namespace wordproc {

struct ShadingData {
    int Texture = 0;
    int ForegroundPatternColorIndex = 0;
    int BackgroundPatternColorIndex = 0;
    bool set = false;
};

// A piece of a paragraph: text (with its bold and size) or a bookmark mark.
struct Inline {
    enum Kind { Text, BookmarkStart, BookmarkEnd } kind = Text;
    QString text;
    bool bold = false;
    int halfPoints = 0; // 0: the style's size
    QString name;       // bookmark name
    int id = 0;         // bookmark id
};

struct Paragraph {
    QString style;
    QString align; // "", "center", "right"
    QList<Inline> items;
    QString Text() const;
    int Length() const { return static_cast<int>(Text().size()) + 1; }
};

struct CellData {
    QList<Paragraph> paragraphs{Paragraph()};
    int width = 0; // twips
    ShadingData shading;
    int verticalAlignment = 0; // 0 top, 1 centre, 3 bottom
    QString Text() const;
    void SetText(const QString& text);
    int Length() const;
};

struct RowData {
    QList<CellData> cells;
    int Length() const;
};

struct TableData {
    QList<RowData> rows;
    int autoFormat = -1;
    int Length() const;
};

struct Block {
    std::shared_ptr<Paragraph> paragraph; // one of the two is set
    std::shared_ptr<TableData> table;
    int Length() const { return paragraph ? paragraph->Length() : table->Length(); }
};

class Document;

class Range {
public:
    Range(Document* document, qint32 start, qint32 end) : document_(document), start_(start), end_(end) {}
    qint32 Start() const { return start_; }
    qint32 End() const { return end_; }
    Document* Owner() const { return document_; }

private:
    Document* document_;
    qint32 start_;
    qint32 end_;
};

// The shading of a cell or of every cell of a row.
class Shading {
public:
    explicit Shading(std::function<void(const std::function<void(ShadingData&)>&)> apply) : apply_(std::move(apply)) {}
    void SetTexture(int value);
    void SetForegroundPatternColorIndex(int value);
    void SetBackgroundPatternColorIndex(int value);

private:
    std::function<void(const std::function<void(ShadingData&)>&)> apply_;
};

class Cell {
public:
    Cell(std::shared_ptr<TableData> table, int row, int column);
    QString Text() const;
    void SetText(const QString& text);
    Shading CellShading();
    void SetVerticalAlignment(int value);
    int VerticalAlignment() const;
    // Splits the cell into `columns` cells of equal width (one row).
    void Split(int rows, int columns);
    // Joins this cell with the cells up to `mergeTo` of the same row.
    void Merge(const Cell& mergeTo);
    // Ruler style 2 (adjust first column): the cell to its right takes up the
    // difference, so the row keeps its width.
    void SetWidth(double points, int rulerStyle);
    int WidthTwips() const;
    int RowIndex() const { return row_; }
    int ColumnIndex() const { return column_; }

private:
    CellData& Data() const;
    std::shared_ptr<TableData> table_;
    int row_;
    int column_;
};

class Row {
public:
    Row(std::shared_ptr<TableData> table, int row) : table_(std::move(table)), row_(row) {}
    Shading RowShading();
    int CellCount() const;

private:
    std::shared_ptr<TableData> table_;
    int row_;
};

class Table {
public:
    Table(Document* document, std::shared_ptr<TableData> data) : document_(document), data_(std::move(data)) {}
    int RowsCount() const;
    // Appends a row with the last row's cell layout, its cells empty.
    Row RowsAdd();
    Row RowsItem(int n) const;
    Cell CellAt(int row, int column) const;
    void AutoFormat(int format);
    Range TableRange() const;
    const TableData& Data() const { return *data_; }

private:
    Document* document_;
    std::shared_ptr<TableData> data_;
};

class Document {
public:
    // Reads a template (.dotx); raises 5151 when it cannot be read.
    static std::unique_ptr<Document> FromTemplate(const QString& templatePath);

    // Inserts the text at the end of the bookmark (which then holds it).
    void BookmarkInsertAfter(const QString& name, const QString& text);
    bool HasBookmark(const QString& name) const;
    QStringList BookmarkNames() const;
    QString BookmarkText(const QString& name) const;
    // The table whose cell holds the bookmark (Bookmarks(name).Range.Tables(1));
    // raises 5941 when the bookmark is missing or outside any table.
    Table BookmarkTable(const QString& name);

    int TablesCount() const;
    Table TablesItem(int n);
    // A new table of rows x columns placed at the range's start (before the
    // paragraph there; at the end past the last position).
    Table TablesAdd(const Range& range, int numRows, int numColumns);
    void ParagraphsAdd();
    Range DocumentRange(qint32 start, qint32 end) { return Range(this, start, end); }
    qint32 Length() const;

    int ViewType() const { return viewType_; }
    void SetViewType(int type) { viewType_ = type; }

    const QList<Block>& Body() const { return body_; }
    qint32 StartOf(const TableData& table) const;

    // The main part (word/document.xml) as written.
    QByteArray DocumentXml() const;
    // Saves as a new file: never over an existing one (false, with the
    // reason, when the path is taken or cannot be written; no partial file).
    bool SaveAsNew(const QString& path, QString* error = nullptr) const;

    // Text of the whole body: paragraphs as lines, table rows as cells joined
    // by tabs (for tests and a quick look).
    QString PlainText() const;

private:
    QList<Block> body_;
    QMap<QString, QByteArray> parts_; // the template's other parts
    int viewType_ = 0;
    int nextBookmarkId_ = 1000;
};

// The application object: in-process and always there. Tests can make its
// creation fail (as a missing word processor does) with error 429.
class Application {
public:
    static std::shared_ptr<Application> Create();
    static void SetCreationFails(bool fails);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    // Documents.Add with a template: the new document is the active one.
    Document& DocumentsAdd(const QString& templatePath);
    Document* ActiveDocument() const;
    int DocumentsCount() const { return static_cast<int>(documents_.size()); }

private:
    bool visible_ = false;
    std::vector<std::unique_ptr<Document>> documents_;
};

// The parts of a package (a zip file, or a folder of parts) by name, and a
// package written from parts. Reading raises 5151 when it fails.
QMap<QString, QByteArray> ReadPackage(const QString& path);
bool WritePackage(const QString& path, const QMap<QString, QByteArray>& parts, QString* error = nullptr);

// Hands a finished document to the desktop's default program. Tests put a
// recorder in its place.
using DocumentOpener = std::function<bool(const QString& path)>;
void SetDocumentOpener(DocumentOpener opener);
bool OpenWithDesktop(const QString& path);

} // namespace wordproc
