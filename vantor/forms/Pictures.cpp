/*
 * Turns a picture number into a compiled-in resource path, trying .png before .svg, and builds the
 * pixmap or icon from the first that exists; a number with neither gives a null one.
 */
#include "vantor/forms/Pictures.h"

#include <QFile>
#include <QString>

namespace {

QString PicturePath(int number)
{
    const QString base = QStringLiteral(":/vantor/pictures/") + QString::number(number);
    for (const char* extension : {".png", ".svg"}) {
        const QString path = base + QLatin1String(extension);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

} // namespace

QPixmap LoadResPicture(int number)
{
    const QString path = PicturePath(number);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QIcon LoadResIcon(int number)
{
    const QString path = PicturePath(number);
    return path.isEmpty() ? QIcon() : QIcon(path);
}
