#pragma once

#include <QFont>
#include <QString>

class QWidget;

// The fonts the window designs name ("MS Sans Serif", "Arial", "Times New
// Roman", "Courier New") mapped to the fonts this system has: the nearest
// kind (sans, serif, mono) at the point size whose average character width
// is the design font's at its own size, so texts fit the widths the designs
// give them.
namespace ui {

QFont DesignFont(const QString& family, double points, bool bold = false);

// Makes the design's default font of every window ("MS Sans Serif" 8.25)
// the application's font, and lets every label, check box and option button
// that is shown grow to its text where it does not fit: to the right (to the
// left for a right-aligned label), only where its parent has room and no
// other control lies in the way. A control in a layout is the layout's.
void UseDesignFonts();

} // namespace ui
