/*
 * Passes a key's work on to WorkTurn; notDone copies the key's name because it may be called after
 * this function has returned.
 */
#include "vantor/mainwindow/KeyInItsTurn.h"

#include "vantor/model/WorkTurn.h"

#include <utility>

void KeyInItsTurn(const QString& key, KeyStarts starts, std::function<void()> press)
{
    const auto notDone = [key](const QString& why) {
        qWarning("%s", qUtf8Printable(QStringLiteral("%1 not done: %2.").arg(key, why)));
    };
    WorkTurn::Start(starts == KeyStarts::Run ? WorkTurn::Kind::Run : WorkTurn::Kind::Other, std::move(press), notDone);
}
