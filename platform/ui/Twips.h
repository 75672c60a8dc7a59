#pragma once

#include <QRect>

// Design places and sizes are in twips; the screen has 15 twips to a pixel.
constexpr int TwipsToPixels(int twips)
{
    return twips / 15;
}

inline QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}
