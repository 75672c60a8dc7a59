/*
 * Shows a table of texts that is read and written by a current cell or by row and column. The
 * texts and the counts of rows and columns live in the model; the control keeps the current cell
 * and the widths in twips. The model relies on its caller for valid indexes, so TextAt and
 * SetTextAt go through CheckCell first, and a new way to a cell must do the same. Bad indexes
 * raise error 381, negative counts error 380.
 */
#include "vantor/reports/GridControl.h"

#include "common/VbError.h"
#include "vantor/reports/GridModel.h"

#include <QHeaderView>

namespace {
constexpr int kTwipsPerPixel = 15;
}

GridControl::GridControl(QWidget* parent) : QTableView(parent), model_(new GridModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column titles (row 0) stand in the header, which stays in view
    // while the rows scroll under it; the row itself is not shown again.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(16);
    // Must be connected before the SetRows below, whose first insertion starts at row 0. A grid
    // cut to no rows and grown again inserts row 0 anew, so it is hidden again too.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int) {
        if (first == 0)
            setRowHidden(0, true);
    });
    model_->SetRows(2);
    model_->SetCols(2);
}

int GridControl::Rows() const { return model_->rowCount(); }

int GridControl::Cols() const { return model_->columnCount(); }

void GridControl::SetRows(int rows)
{
    if (rows < 0)
        throw VbError(380, QStringLiteral("Invalid property value"));
    model_->SetRows(rows);
    // The current row is pulled back into the grid: row 5 becomes 2 when three rows are left. With
    // no rows it is 0, and Text then raises 381.
    if (row_ >= rows)
        row_ = qMax(0, rows - 1);
}

void GridControl::SetCols(int cols)
{
    if (cols < 0)
        throw VbError(380, QStringLiteral("Invalid property value"));
    model_->SetCols(cols);
    if (col_ >= cols)
        col_ = qMax(0, cols - 1);
}

void GridControl::SetRow(int row)
{
    if (row < 0 || row >= Rows())
        throw VbError(381, QStringLiteral("Subscript out of range"));
    row_ = row;
}

void GridControl::SetCol(int col)
{
    if (col < 0 || col >= Cols())
        throw VbError(381, QStringLiteral("Subscript out of range"));
    col_ = col;
}

void GridControl::CheckCell(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        throw VbError(381, QStringLiteral("Subscript out of range"));
}

QString GridControl::Text() const { return TextAt(row_, col_); }

void GridControl::SetText(const QString& text) { SetTextAt(row_, col_, text); }

QString GridControl::TextAt(int row, int col) const
{
    CheckCell(row, col);
    return model_->Text(row, col);
}

void GridControl::SetTextAt(int row, int col, const QString& text) { SetTextAt(row, col, QStringView(text)); }

void GridControl::SetTextAt(int row, int col, QStringView text)
{
    CheckCell(row, col);
    model_->SetText(row, col, text);
}

void GridControl::Clear() { model_->ClearTexts(); }

int GridControl::ColWidth(int col) const
{
    if (col < 0 || col >= Cols())
        throw VbError(381, QStringLiteral("Subscript out of range"));
    // The width as set, exactly; a column never set shows its pixels.
    const auto it = widths_.constFind(col);
    return it != widths_.constEnd() ? it.value() : columnWidth(col) * kTwipsPerPixel;
}

void GridControl::SetColWidth(int col, int twips)
{
    if (col < 0 || col >= Cols())
        throw VbError(381, QStringLiteral("Subscript out of range"));
    widths_.insert(col, twips);
    // Rounded to the nearest pixel: 100 twips give (100 + 7) / 15 = 7 pixels, while ColWidth still
    // answers 100 from widths_.
    setColumnWidth(col, (twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
