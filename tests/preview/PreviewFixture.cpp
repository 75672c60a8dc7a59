/*
 * Saves a grab of the test picture as a PNG, replacing the target only after open and encode
 * succeed.
 */
#include "PreviewFixture.h"

#include "tests/support/LookPath.h"

#include <QSaveFile>

namespace previewtest {

void PreviewTest::SavePng(const QString& name) const
{
    QSaveFile file(testsupport::LookPath(name + QStringLiteral(".png")));
    if (file.open(QIODevice::WriteOnly) && picture->grab().save(&file, "PNG"))
        file.commit();
}

} // namespace previewtest
