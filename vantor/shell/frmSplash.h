#pragma once

#include <QWidget>

class QLabel;

// The borderless start-up picture with the product name and version.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* lblAppName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblNotice = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
