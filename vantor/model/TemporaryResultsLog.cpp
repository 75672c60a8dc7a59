#include "vantor/model/TemporaryResultsLog.h"

#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>

QString TemporaryResultsLogPath()
{
    return QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("TTTT.RRR"));
}

void KillTemporaryResultsLog()
{
    QFile::remove(TemporaryResultsLogPath());
}
