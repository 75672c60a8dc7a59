/*
 * Shortens long names for messages and collects the full text of those shortened.
 */
#include "platform/ui/ShownName.h"

#include <QtGlobal>

namespace ui {

QString ShownName(const QString& name)
{
    // An ellipsis in place of a part no longer than itself would hide nothing.
    if (name.size() <= 2 * kShownNameEnds + 1)
        return name;
    // A name of 242 characters is the first to be cut, to 120 + 1 + 120 = 241.
    return name.left(kShownNameEnds) + QChar(0x2026) + name.right(kShownNameEnds);
}

QString FullNames(const QStringList& names)
{
    QStringList details;
    for (const QString& name : names) {
        if (ShownName(name) == name)
            continue;
        if (name.size() <= kDetailLineLimit) {
            details.append(name);
            continue;
        }
        qWarning("%s", qUtf8Printable(name));
        QStringList lines;
        // A name of 8200 characters gives 69 lines, the last with 40.
        for (qsizetype at = 0; at < name.size(); at += kShownNameEnds)
            lines.append(name.mid(at, kShownNameEnds));
        details.append(lines.join(QLatin1Char('\n')));
    }
    return details.join(QLatin1Char('\n'));
}

} // namespace ui
