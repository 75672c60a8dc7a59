#pragma once

#include <QIcon>
#include <QPixmap>

// Numbered pictures of the program, compiled in as ":/vantor/pictures/<n>.png"
// (or .svg). A number without a picture gives an empty picture.
// 101: the application icon.
QPixmap LoadResPicture(int number);
QIcon LoadResIcon(int number);
