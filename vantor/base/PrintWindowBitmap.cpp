/*
 * Draws a snapshot of a widget on a printer, sized by the share of the screen's width that the
 * widget takes. The shorter overload looks up the screen width and hands over to the longer one,
 * which checks its input before it draws.
 */
#include "vantor/base/PrintWindowBitmap.h"

#include "common/NumberText.h"
#include "platform/printer/Printer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

int ScreenWidthOf(QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the width is 0, which the printing overload refuses before it would
    // divide by it.
    return screen ? screen->geometry().width() : 0;
}

} // namespace

bool PrintWindowBitmap(platform::printer::Printer* destination, int x, int y, int referenceWidth, int height,
                       QWidget* window)
{
    return PrintWindowBitmap(destination, x, y, referenceWidth, height, window, ScreenWidthOf(window));
}

bool PrintWindowBitmap(platform::printer::Printer* destination, int x, int y, int referenceWidth, int /*height*/,
                       QWidget* window, int screenWidth)
{
    if (!destination || !window || screenWidth <= 0)
        return false;
    const int clientWidth = window->width();
    const int clientHeight = window->height();
    // A window without area has nothing to print (and no proportions).
    if (clientWidth <= 0 || clientHeight <= 0)
        return false;
    const QImage picture = window->grab().toImage();
    if (picture.isNull())
        return false;
    // Single precision, rounded half to even, as the picture size has always
    // been computed.
    const float width = static_cast<float>(clientWidth) / static_cast<float>(screenWidth)
                        * static_cast<float>(referenceWidth);
    // A window 480 pixels wide on a 1920 pixel screen takes a quarter of a reference width of
    // 1000, so 250.
    const int pictureWidth = static_cast<int>(numtext::RoundHalfEven(width));
    // Based on the rounded width: 480 by 300 pixels at width 250 gives 156.25, drawn as 156.
    const float heightOfPicture = static_cast<float>(clientHeight) / static_cast<float>(clientWidth)
                                  * static_cast<float>(pictureWidth);
    const int pictureHeight = static_cast<int>(numtext::RoundHalfEven(heightOfPicture));
    destination->DrawPicture(QRect(x, y, pictureWidth, pictureHeight), picture);
    return true;
}
