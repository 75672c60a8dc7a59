#pragma once

#include <QHash>
#include <QStringList>
#include <QTableWidget>

// The results grid of the report page, used as the classic grid control is:
// counts of rows and columns, a current cell (Row, Col, counted from 0), the
// current cell's Text, and column widths in twips (15 to a pixel). It works
// the same whether it is shown or hidden.
class GridControl : public QTableWidget {
    Q_OBJECT
public:
    explicit GridControl(QWidget* parent = nullptr);

    int Rows() const { return rowCount(); }
    // New rows are empty; rows kept keep their texts.
    void SetRows(int rows);
    int Cols() const { return columnCount(); }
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

    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);

private:
    void CheckCell(int row, int col) const;

    QHash<int, int> widths_;
    int row_ = 0;
    int col_ = 0;
};
