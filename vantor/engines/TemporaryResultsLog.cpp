/*
 * Builds the path of TTTT.RRR in the settings directory, without creating the file.
 */
#include "vantor/engines/TemporaryResultsLog.h"

#include "platform/profile/Profile.h"

#include <QDir>

QString TemporaryResultsLogPath()
{
    return QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("TTTT.RRR"));
}
