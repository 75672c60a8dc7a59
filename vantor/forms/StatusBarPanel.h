#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// One panel of the main window's status bar: a key, a text, an optional
// numbered picture in front of the text, and a bevel (0 none, 1 inset,
// 2 raised). The objectName is the key when the panel has one.
class StatusBarPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Key READ Key)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(int Bevel READ Bevel WRITE SetBevel)

public:
    StatusBarPanel(int index, const QString& key, const QString& text, int widthPixels,
                   QWidget* parent = nullptr);

    int Index() const { return index_; }
    QString Key() const { return key_; }
    QString Text() const;
    void SetText(const QString& text);
    // The number of the picture shown (0: none).
    int Picture() const { return picture_; }
    void SetPicture(int number);
    int Bevel() const { return bevel_; }
    void SetBevel(int bevel);

signals:
    void Clicked(const QString& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the picture and the text inside the bevel. Each gets a fixed
    // size, so a new text (the clock's, every second) repaints the text
    // alone and lays nothing out: neither the panel nor the status bar nor
    // the window.
    void PlaceContents();

    int index_;
    QString key_;
    int picture_ = 0;
    int bevel_ = 1;
    QLabel* picture_label_;
    QLabel* text_label_;
};
