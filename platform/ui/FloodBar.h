#pragma once

#include <QProgressBar>

namespace ui {

// A 3-D panel used as a bar: its flood percentage (0 to 100) fills it from
// the left and shows as "n%", and can be read back.
class FloodBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(int FloodPercent READ FloodPercent WRITE SetFloodPercent)

public:
    explicit FloodBar(QWidget* parent = nullptr);

    int FloodPercent() const { return value(); }
    void SetFloodPercent(int percent) { setValue(qBound(0, percent, 100)); }
};

} // namespace ui
