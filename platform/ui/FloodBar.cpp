/*
 * Sets up an empty percentage bar with its text centred.
 */
#include "platform/ui/FloodBar.h"

namespace ui {

FloodBar::FloodBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

} // namespace ui
