#include "platform/ui/ShownName.h"

namespace ui {

QString ShownName(const QString& name)
{
    // An ellipsis in place of a part no longer than itself would hide nothing.
    if (name.size() <= 2 * kShownNameEnds + 1)
        return name;
    return name.left(kShownNameEnds) + QChar(0x2026) + name.right(kShownNameEnds);
}

QString FullNames(const QStringList& names)
{
    QStringList shortened;
    for (const QString& name : names)
        if (ShownName(name) != name)
            shortened.append(name);
    return shortened.join(QLatin1Char('\n'));
}

} // namespace ui
