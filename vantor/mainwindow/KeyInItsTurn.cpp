#include "vantor/mainwindow/KeyInItsTurn.h"

#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/WorkTurn.h"

#include <utility>

void KeyInItsTurn(const QString& key, KeyStarts starts, std::function<void()> press)
{
    if (RunUnderWay()) {
        press();
        return;
    }
    WorkTurn::Take(starts == KeyStarts::Run ? WorkTurn::Kind::Run : WorkTurn::Kind::Other, std::move(press),
                   [key](const QString& why) {
                       qWarning("%s", qUtf8Printable(QStringLiteral("%1 not done: %2.").arg(key, why)));
                   });
}
