#pragma once

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Where a test saves a picture of a window for someone to look at: under the
// build tree, in a folder of the running test's own, so tests run in
// parallel never write the same file and nothing lands outside the build.
inline QString LookPath(const QString& fileName)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = test ? QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.')
            + QString::fromLatin1(test->name())
                        : QStringLiteral("outside-a-test");
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString folder = QStringLiteral(VANTOR_LOOK_DIR) + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

} // namespace testsupport
