#include "vantor/model/TemporaryResultsLog.h"

#include "common/RegularFile.h"
#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>

QString TemporaryResultsLogPath()
{
    return QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("TTTT.RRR"));
}

void KillTemporaryResultsLog()
{
    const QString path = TemporaryResultsLogPath();
    // Only a log the program may have written goes: a folder, FIFO or device
    // of that name is someone else's, and the next run that logs names it.
    QString notAFile;
    if (!regularfile::MayWriteFile(path, &notAFile)) {
        qWarning("%s", qUtf8Printable(QStringLiteral("The results log %1 is left as it is: %2")
                                          .arg(QDir::toNativeSeparators(path), notAFile)));
        return;
    }
    QFile::remove(path);
}
