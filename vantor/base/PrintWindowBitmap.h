#pragma once

class QWidget;

namespace platform::printer {
class Printer;
}

// Prints what a window shows (its client area, drawn by the window itself,
// so a hidden or covered window prints too) onto the printer at (x, y) in
// the printer's device units. The picture takes of `referenceWidth` the
// share the window's width takes of the screen's width, and keeps the
// window's proportions; `height` has no effect. Returns true when the
// picture was drawn; false, with nothing drawn, for a missing printer or
// window or a window of no width or height.
bool PrintWindowBitmap(platform::printer::Printer* destination, int x, int y, int referenceWidth, int height,
                       QWidget* window);

// The same against a given screen width in pixels (the width of the
// window's screen above).
bool PrintWindowBitmap(platform::printer::Printer* destination, int x, int y, int referenceWidth, int height,
                       QWidget* window, int screenWidth);
