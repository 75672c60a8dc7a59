/*
 * Independent helpers for the transports that share no state. Two work on text, taking the port or
 * address out of a resource name and removing flow-control characters. The other two deal with
 * windows, centring one and finding one of this process.
 */
#include "driverlib/transport/VisaTxRX.h"

#include "platform/profile/IniRoutines.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The number at the end of a field: "ASRL12" -> "12", "12" -> "12".
// Port numbers above 9 keep all their digits.
QString TrailingDigits(const QString& field)
{
    const QString trimmed = field.trimmed();
    qsizetype begin = trimmed.size();
    // isDigit also accepts digits of other scripts, so the test below 128 limits the result to 0
    // to 9.
    while (begin > 0 && trimmed.at(begin - 1).isDigit() && trimmed.at(begin - 1).unicode() < 128)
        --begin;
    return trimmed.mid(begin);
}

} // namespace

QString GetPortNumber(const QString& resourceName)
{
    QString rest = resourceName;
    int position = 0;
    if (resourceName.toUpper().contains(QLatin1String("GPIB"))) {
        // The board field before the first "::" is skipped; the transports
        // always work on board 0.
        GetParameter(rest, position, QStringLiteral("::"));
        if (position == 0)
            return QString();
        position += 1;
        return TrailingDigits(GetParameter(rest, position, QStringLiteral("::")));
    }
    return TrailingDigits(GetParameter(rest, position, QStringLiteral(":")));
}

QString ExtractTheString(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() != 17 && c.unicode() != 19)
            result += c;
    }
    return result;
}

void WNDCENTER(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The whole screen is used, taskbar included: on 1920 by 1080 a 400 by 300 window goes to
    // 760,390.
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

QWidget* GethWndFromProcessID(qint64 processId)
{
    // Listing widgets needs a QApplication; a process with only a QCoreApplication gets nullptr.
    if (processId == 0 || processId != QCoreApplication::applicationPid() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // The list has no promised order and includes hidden windows, so callers must not count on a
    // particular one.
    return windows.isEmpty() ? nullptr : windows.first();
}
