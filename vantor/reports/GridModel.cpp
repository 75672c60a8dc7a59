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

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (rows_ < 1 || section < 0 || section >= cols_)
        return QString();
    return Text(0, section);
}

QStringView GridModel::View(const Span& span) const
{
    if (span.length < 0)
        return {};
    if (span.length == 0)
        return u"";
    return QStringView(block_).mid(span.from, span.length);
}

QString GridModel::Text(int row, int col) const
{
    const Span& span = cells_.at(qsizetype(row) * cols_ + col);
    if (span.length < 0)
        return {};
    if (span.length == 0)
        return QStringLiteral("");
    return QString(block_.constData() + span.from, span.length);
}

// The cells from..to-1 are about to go: their texts become unused.
void GridModel::Drop(qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        unused_ += qMax<qsizetype>(0, cells_.at(i).length);
}

// Texts replaced or dropped leave holes in the block; once they are the
// larger part, the kept texts move to its front. The block keeps its memory,
// so a grid emptied and filled again writes into pages it already has.
void GridModel::CompactIfWasteful()
{
    if (unused_ <= block_.size() / 2)
        return;
    QString kept;
    kept.reserve(block_.size() - unused_);
    for (Span& span : cells_) {
        if (span.length <= 0)
            continue;
        const qsizetype from = kept.size();
        kept.append(block_.constData() + span.from, span.length);
        span.from = from;
    }
    block_.resize(0);
    block_.append(kept.constData(), kept.size());
    unused_ = 0;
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
        Drop(qsizetype(rows) * cols_, cells_.size());
        rows_ = rows;
        cells_.resize(qsizetype(rows_) * cols_);
        CompactIfWasteful();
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
    QList<Span> cells(qsizetype(rows_) * cols);
    const int kept = qMin(cols, cols_);
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < cols_; ++c) {
            const Span& span = cells_.at(qsizetype(r) * cols_ + c);
            if (c < kept)
                cells[qsizetype(r) * cols + c] = span;
            else
                unused_ += qMax<qsizetype>(0, span.length);
        }
    }
    cols_ = cols;
    cells_ = std::move(cells);
    CompactIfWasteful();
    if (inserted)
        endInsertColumns();
    else
        endRemoveColumns();
}

void GridModel::SetText(int row, int col, QStringView text)
{
    Span& span = cells_[qsizetype(row) * cols_ + col];
    if (View(span) == text)
        return;
    if (text.isNull() || text.isEmpty()) {
        unused_ += qMax<qsizetype>(0, span.length);
        span = {0, text.isNull() ? -1 : 0};
    } else if (text.size() <= span.length) {
        // A text no longer than the one it replaces takes its place.
        std::copy(text.begin(), text.end(), block_.data() + span.from);
        unused_ += span.length - text.size();
        span.length = text.size();
    } else {
        unused_ += qMax<qsizetype>(0, span.length);
        span = {block_.size(), text.size()};
        block_.append(text.data(), text.size());
        CompactIfWasteful();
    }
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
    if (rows_ > 0 && cols_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole});
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    }
}

void GridModel::ClearTexts()
{
    if (cells_.isEmpty())
        return;
    cells_.fill(Span());
    block_.resize(0);
    unused_ = 0;
    emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole});
    emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}
