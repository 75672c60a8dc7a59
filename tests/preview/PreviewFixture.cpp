#include "PreviewFixture.h"

#include <QDir>
#include <QSaveFile>

namespace previewtest {

void PreviewTest::SavePng(const QString& name) const
{
    QDir dir(QDir::currentPath());
    dir.mkpath(QStringLiteral("preview-png"));
    QSaveFile file(dir.filePath(QStringLiteral("preview-png/%1.png").arg(name)));
    if (file.open(QIODevice::WriteOnly) && picture->grab().save(&file, "PNG"))
        file.commit();
}

} // namespace previewtest
