#pragma once

#include <QLabel>

// A label that raises Change when its caption changes, as the classic label
// does; captions are shown as plain text.
class ChangeLabel : public QLabel {
    Q_OBJECT
public:
    explicit ChangeLabel(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

signals:
    void Change();
};
