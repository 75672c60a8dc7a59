#include "vantor/model/TestFile.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/shell/Globals.h"

#include <QFileInfo>
#include <memory>

bool WriteTestFile(const QString& path, const CTestInfo& test, const CTime& timing, QString* error)
{
    platform::profile::ProfileDocument document;
    test.SaveIni(document, 1);
    timing.SaveIni(document, 1);
    return document.Save(path, error);
}

bool ReadTestFile(const QString& path, CTestInfo& test, CTime& timing, QString* error)
{
    platform::profile::ProfileDocument document;
    const QString resolved = platform::profile::ResolvePath(path);
    if (!QFileInfo(resolved).isFile() || !document.Load(path)) {
        if (error)
            *error = QStringLiteral("The file does not exist or cannot be read.");
        return false;
    }
    try {
        test.LoadIni(document, 1);
        timing.LoadIni(document, 1);
    } catch (const VbError& e) {
        if (error)
            *error = e.Description().isEmpty() ? VbErrorText(e.Number()) : e.Description();
        return false;
    }
    return true;
}

bool SaveTestFile(const QString& path)
{
    QString error = QStringLiteral("There is no test to save.");
    if (CurrentTest && TestTiming && WriteTestFile(path, *CurrentTest, *TestTiming, &error))
        return true;
    ui::MsgBox(QStringLiteral("The test could not be saved to\n%1\n\n%2\n\nThe file was not changed.").arg(path, error),
               ui::vbExclamation, QStringLiteral("Save Test"));
    return false;
}

bool LoadTestFile(const QString& path)
{
    auto test = std::make_shared<CTestInfo>();
    auto timing = std::make_shared<CTime>();
    // A file without a coil keeps the special object the test held before.
    if (CurrentTest)
        test->SpecialObject = CurrentTest->SpecialObject;
    QString error;
    if (!ReadTestFile(path, *test, *timing, &error)) {
        ui::MsgBox(QStringLiteral("%1\nis not a valid test file:\n%2\n\nThe test that was loaded is kept.").arg(path, error),
                   ui::vbExclamation, QStringLiteral("Open Test"));
        return false;
    }
    test->SetTestName(path);
    CurrentTest = test;
    TestTiming = timing;
    return true;
}
