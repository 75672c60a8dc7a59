#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringView>

// The texts of the results grid: every text in one block, each cell a place
// in it. A row costs its characters and two numbers a cell, with no
// allocation of its own, so a log of many thousand rows loads and saves in
// time that grows with its rows, and a reload reuses the block's memory.
// Every cell shows its text; empty cells are null strings. Texts set one by
// one are announced to the view together, at the next turn of the event loop
// (the view shows them when it paints then).
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Row 0 holds the column titles: they are the columns' headings too.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // New rows and columns are empty; the others keep their texts.
    void SetRows(int rows);
    void SetCols(int cols);
    // The cell must exist (the grid checks).
    QString Text(int row, int col) const;
    void SetText(int row, int col, QStringView text);
    // Every text emptied; rows and columns stay.
    void ClearTexts();

private:
    // Where a cell's text lies in the block; a length of -1 is a null text.
    struct Span {
        qsizetype from = 0;
        qsizetype length = -1;
    };

    QStringView View(const Span& span) const;
    void Drop(qsizetype from, qsizetype to);
    void CompactIfWasteful();
    void AnnounceChanges();

    bool changePending_ = false;
    int rows_ = 0;
    int cols_ = 0;
    QList<Span> cells_;
    QString block_;
    // Characters of the block no cell points to any more.
    qsizetype unused_ = 0;
};
