#pragma once

#include <QColor>
#include <QWidget>

// The coil-current knob CWAmps: a round scale from Minimum to Maximum with
// two value marks and three pointers. Pointer 1 shows the value, pointers
// 2 and 3 the lower and upper limit of the tolerance band. Every change of
// a pointer's value raises PointerValueChanged.
class CoilCurrentKnob : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)

public:
    explicit CoilCurrentKnob(QWidget* parent = nullptr);

    // Pointers 1 to 3; another number reads 0 and sets nothing.
    double PointerValue(int pointer) const;
    void SetPointerValue(int pointer, double value);
    QColor PointerColor(int pointer) const;
    void SetPointerColor(int pointer, const QColor& colour);

    double Value() const { return PointerValue(1); }
    void SetValue(double value) { SetPointerValue(1, value); }

    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    void SetRange(double minimum, double maximum);
    // The two value marks on the scale.
    double ValuePair(int pair) const { return pair == 1 ? pair1_ : pair == 2 ? pair2_ : 0; }
    void SetValuePair(int pair, double value);

signals:
    void PointerValueChanged(int pointer, double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double AngleOf(double value) const;

    double pointers_[3] = {0, 0, 0};
    QColor colours_[3];
    double minimum_ = 0;
    double maximum_ = 10;
    double pair1_ = 0;
    double pair2_ = 0;
};
