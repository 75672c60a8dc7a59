#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// The texts of the results grid, row by row in one block: a row costs its
// texts and nothing more, so a log of many thousand rows loads and saves in
// time that grows with its rows. Every cell shows its text; empty cells are
// null strings. Texts set one by one are announced to the view together, at
// the next turn of the event loop (the view shows them when it paints then).
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // New rows and columns are empty; the others keep their texts.
    void SetRows(int rows);
    void SetCols(int cols);
    // The cell must exist (the grid checks).
    const QString& Text(int row, int col) const { return cells_.at(row * cols_ + col); }
    void SetText(int row, int col, const QString& text);
    // Every text emptied; rows and columns stay.
    void ClearTexts();

private:
    void AnnounceChanges();

    bool changePending_ = false;
    int rows_ = 0;
    int cols_ = 0;
    QList<QString> cells_;
};
