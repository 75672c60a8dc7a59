#pragma once

#include <QSpinBox>

namespace ui {

// A spin button: its arrows (and the arrow keys and the wheel) report one
// step up or down to its owner, and its field shows the text the owner
// gives it, the value the arrows step. It keeps no value of its own and
// takes no typing.
class SpinButton : public QSpinBox {
    Q_OBJECT

public:
    explicit SpinButton(QWidget* parent = nullptr);

    void SetShownText(const QString& text);
    QString ShownText() const { return shown_; }

signals:
    void SpunUp();
    void SpunDown();

protected:
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& position) const override;

private:
    QString shown_;
};

} // namespace ui
