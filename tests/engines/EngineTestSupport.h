#pragma once

#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "tests/support/FileBytes.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/MainWindowHooks.h"

#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

namespace enginetest {

// Records what the engines do to the main window through the hooks: every
// call as one line ("visible CWAmps 1", "caption lblInfo_2 Executing test",
// "picture cmdGOButton 1110", "status timer 0"), and the latest state of each
// control.
class RecordedWindow {
public:
    RecordedWindow();
    ~RecordedWindow();
    RecordedWindow(const RecordedWindow&) = delete;
    RecordedWindow& operator=(const RecordedWindow&) = delete;

    QStringList calls;
    QMap<QString, bool> visible;
    QMap<QString, bool> enabled;
    QMap<QString, QString> caption;
    QMap<QString, int> picture;
    QMap<QString, int> interval;
    QList<KnobScale> knobScales;
    QList<double> knobValues;
    QStringList coilNames;
    int selectedCoil = -1;
    bool statusTimer = false;

    // Lines of `calls` that start with the prefix.
    QStringList CallsStartingWith(const QString& prefix) const;
};

// The settings directory of the test process, and a file in it.
inline QString SettingsPath(const QString& name)
{
    return QDir(platform::profile::SettingsDirectory()).filePath(name);
}

// Writes a file of the settings directory from CRLF-joined lines.
void WriteSettingsFile(const QString& name, const QStringList& lines);

// The lines of a complete section [COILS<n>] of COILS.INI: description
// "about <name>", minimum field 2, maxima 100 and 1000, switch setting
// "S<id>", impedance "0.<id>".
QStringList CoilSection(int n, const QString& id, const QString& name, const QString& factor);

} // namespace enginetest

// Readable failure messages for lists of Qt texts (a text prints by the
// printer every test has, tests/support/QtPrinters.h).
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{ ";
    for (const QString& text : list)
        *os << '"' << text.toStdString() << "\" ";
    *os << '}';
}
