#include "vantor/reports/GridModel.h"

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= cols_)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return Text(index.row(), index.column());
}

void GridModel::SetRows(int rows)
{
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        cells_.resize(qsizetype(rows_) * cols_);
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        cells_.resize(qsizetype(rows_) * cols_);
        endRemoveRows();
    }
}

void GridModel::SetCols(int cols)
{
    if (cols == cols_)
        return;
    const bool inserted = cols > cols_;
    if (inserted)
        beginInsertColumns(QModelIndex(), cols_, cols - 1);
    else
        beginRemoveColumns(QModelIndex(), cols, cols_ - 1);
    // Each row's texts move to their place in rows of the new width.
    QList<QString> cells(qsizetype(rows_) * cols);
    const int kept = qMin(cols, cols_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < kept; ++c)
            cells[qsizetype(r) * cols + c] = std::move(cells_[qsizetype(r) * cols_ + c]);
    cols_ = cols;
    cells_ = std::move(cells);
    if (inserted)
        endInsertColumns();
    else
        endRemoveColumns();
}

void GridModel::SetText(int row, int col, const QString& text)
{
    QString& cell = cells_[qsizetype(row) * cols_ + col];
    if (cell == text)
        return;
    cell = text;
    // The grid is filled a cell at a time, thousands of cells in a row: the
    // view hears of them once, when the filling is done and events are served.
    if (changePending_)
        return;
    changePending_ = true;
    QMetaObject::invokeMethod(this, &GridModel::AnnounceChanges, Qt::QueuedConnection);
}

void GridModel::AnnounceChanges()
{
    changePending_ = false;
    if (rows_ > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole});
}

void GridModel::ClearTexts()
{
    if (cells_.isEmpty())
        return;
    cells_.fill(QString());
    emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole});
}
