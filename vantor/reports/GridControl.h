#pragma once

#include <QHash>
#include <QStringView>
#include <QTableView>

class GridModel;

// The results grid of the report page, used as the classic grid control is:
// counts of rows and columns, a current cell (Row, Col, counted from 0), the
// current cell's Text, and column widths in twips (15 to a pixel). It works
// the same whether it is shown or hidden. The texts live in a table model,
// so a grid of many rows costs only its texts.
class GridControl : public QTableView {
    Q_OBJECT
public:
    explicit GridControl(QWidget* parent = nullptr);

    int Rows() const;
    // New rows are empty; rows kept keep their texts.
    void SetRows(int rows);
    int Cols() const;
    void SetCols(int cols);

    int Row() const { return row_; }
    void SetRow(int row);
    int Col() const { return col_; }
    void SetCol(int col);

    // The current cell's text; an index outside the grid raises error 381.
    QString Text() const;
    void SetText(const QString& text);
    QString TextAt(int row, int col) const;
    void SetTextAt(int row, int col, const QString& text);
    // The same from a piece of a longer text, copied into the grid's block.
    void SetTextAt(int row, int col, QStringView text);
    // Every cell's text emptied; rows, columns and widths stay.
    void Clear();

    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);

private:
    void CheckCell(int row, int col) const;

    GridModel* model_ = nullptr;
    QHash<int, int> widths_;
    int row_ = 0;
    int col_ = 0;
};
