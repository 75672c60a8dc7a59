#include "LoadedContents.h"
#include "Variants.h"

#include "platform/ui/Dialogs.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/TestFile.h"
#include "vantor/base/Globals.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace robustness;

// Whether a damaged test file is refused or read as far as it goes is the
// loader's rule; here it must never crash or hang, must say so with its box
// when it refuses, and the test loaded before and the file stay as they were.
// What it accepts holds the items the file's counts give; a count the file
// does not hold (negative, beyond its sections, beyond 16 bits) is refused.
TEST(TestFileRobustness, DamagedTestFiles)
{
    const char* fixtures[] = {"model/fixtures/dips.PLS", "model/fixtures/powermagnetics.PLS",
                              "model/fixtures/legacy_powermagnetics.PLS", "fixtures/TestFiles/THREEPHASE.PLS"};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TEST.PLS"));
    auto& responder = ui::TestResponder::Instance();
    int variants = 0;
    quint32 seed = 2701;
    for (const char* fixture : fixtures) {
        const QByteArray good = BytesOf(QStringLiteral(VANTOR_TEST_FIXTURES "/") + QString::fromLatin1(fixture));
        ASSERT_FALSE(good.isEmpty()) << fixture;
        for (const Variant& variant : VariantsOf(good, seed++) + CountVariantsOf(good)) {
            SCOPED_TRACE(std::string(fixture) + ": " + variant.name.toStdString());
            ++variants;
            Put(variant, path);
            CurrentTest = std::make_shared<CTestInfo>();
            CurrentTest->SetTestName(QStringLiteral("kept.PLS"));
            TestTiming = std::make_shared<CTime>();
            const auto test = CurrentTest;
            const auto timing = TestTiming;
            responder.Clear();
            responder.QueueMsgBoxResult(ui::vbOK);
            if (LoadTestFile(path)) {
                EXPECT_TRUE(responder.Shown().isEmpty());
                EXPECT_EQ(CurrentTest->TestName(), path);
                platform::profile::ProfileDocument file;
                ASSERT_TRUE(file.Load(path));
                ExpectTestHoldsTheFile(*CurrentTest, file, 1);
                ExpectTimingHoldsTheFile(*TestTiming, file);
            } else {
                ASSERT_EQ(responder.Shown().size(), 1);
                EXPECT_TRUE(responder.Shown().at(0).prompt.contains(QStringLiteral("not a valid test file")));
                EXPECT_EQ(CurrentTest, test);
                EXPECT_EQ(TestTiming, timing);
                EXPECT_EQ(CurrentTest->TestName(), QStringLiteral("kept.PLS"));
            }
            EXPECT_TRUE(Unchanged(variant, path));
        }
    }
    responder.Clear();
    CurrentTest.reset();
    TestTiming.reset();
    std::cout << "test files: " << variants << " variants\n";
}
