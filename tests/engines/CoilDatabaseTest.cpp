/*
 * Checks how COILS.INI becomes the global CoilList, how the CCoils collection behaves, and how a
 * coil becomes the current test's SpecialObject. A typical test writes the settings file, runs
 * LoadCoils or CreateCoilSpecialObject and then reads the list back. The file, CoilList and
 * CurrentTest are shared state, so the fixture puts them back to a known start for each test.
 * Positions in CoilList count from 1, while entries in the window's name list count from 0.
 */
#include "EngineTestSupport.h"

#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/model/CTestInfo.h"
#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "vantor/base/Globals.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using enginetest::SettingsPath;
using enginetest::CoilSection;
using enginetest::WriteSettingsFile;

// COILS.INI with the given count text and three complete coil sections.
void WriteCoils(const QString& total)
{
    // The count text goes in unchanged, so a test can pass blanks, fractions or damaged numbers.
    // The three coil sections are written whatever the count says; with [GENERAL] that makes the
    // four sections at which a huge count is cut.
    QStringList lines{"[GENERAL]", "TOTAL_NUMBER_OF_COILS=" + total};
    lines << CoilSection(1, "1", "Loop A", "0.87") << CoilSection(2, "2", "Loop B", "0.66")
          << CoilSection(3, "3", "Loop C", "1.5");
    WriteSettingsFile(QStringLiteral("COILS.INI"), lines);
}

// Starts each test with no settings file, no coil list and a fresh current test, so what a test
// finds in CoilList was put there by the call it makes.
class CoilDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A file left by an earlier test would break the tests that expect none, and would make
        // the copy in the shipped-database test fail.
        QFile::remove(SettingsPath(QStringLiteral("COILS.INI")));
        CoilList.reset();
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->Flush();
    }
    void TearDown() override
    {
        CoilList.reset();
        CurrentTest.reset();
    }
};

TEST_F(CoilDatabaseTest, TheCountIsTheLeadingNumberRoundedHalfToEven)
{
    // 2.5 gives 2 and 3.5 gives 4: rounding half up would turn the first into 3, and cutting the
    // fraction would turn the second into 3, so the two rows together pin half-to-even. Text
    // without a leading number counts as 0, and "1x" is read up to the letter.
    const std::pair<const char*, int> table[] = {
        {" 2", 2}, {"2.5", 2}, {"3.5", 4}, {"3", 3}, {"", 0}, {"abc", 0}, {"1x", 1},
        // A damaged count: cut to the file's four sections, not billions of
        // empty coils or an overflow.
        {"2147483647", 4}, {"99999999999999999999", 4}, {"1e308", 4},
    };
    for (auto [total, count] : table) {
        WriteCoils(QString::fromLatin1(total));
        LoadCoils();
        ASSERT_TRUE(CoilList);
        EXPECT_EQ(CoilList->Count(), count) << total;
    }
}

TEST_F(CoilDatabaseTest, LoadCoilReadsEveryKeyAndMissingSectionsGiveEmptyCoils)
{
    // 3.5 rounds to 4, one more than the three coil sections, so the fourth coil has no section to
    // read from.
    WriteCoils(QStringLiteral("3.5"));
    LoadCoils();
    ASSERT_EQ(CoilList->Count(), 4);
    const auto second = CoilList->Item(2);
    EXPECT_EQ(second->CoilID(), "2");
    EXPECT_EQ(second->CoilName(), "Loop B");
    EXPECT_EQ(second->Description(), "about Loop B");
    EXPECT_EQ(second->CoilFactor(), "0.66");
    EXPECT_EQ(second->MinFieldStrength(), "2");
    EXPECT_EQ(second->MaxContinuousFieldStrength(), "100");
    EXPECT_EQ(second->MaxBurstFieldStrength(), "1000");
    EXPECT_EQ(second->SwitchSetting(), "S2");
    EXPECT_EQ(second->EstimatedImpedance(), "0.2");
    // The coil without a section is a real object with empty texts, not a null pointer.
    const auto extra = CoilList->Item(4);
    EXPECT_TRUE(extra->CoilID().isEmpty());
    EXPECT_TRUE(extra->CoilName().isEmpty());
    EXPECT_TRUE(extra->CoilFactor().isEmpty());
    // 5 and 0 lie just outside the valid positions 1 to 4; both raise an error.
    EXPECT_THROW(CoilList->Item(5), VbError);
    EXPECT_THROW(CoilList->Item(0), VbError);
}

TEST_F(CoilDatabaseTest, NoFileGivesAnEmptyList)
{
    // Nothing was written after SetUp removed the file. The list must still be created, because
    // callers use CoilList without a file being present.
    LoadCoils();
    ASSERT_TRUE(CoilList);
    EXPECT_EQ(CoilList->Count(), 0);
}

TEST_F(CoilDatabaseTest, CoilsAddInOrderAndRemoveMovesTheRestUp)
{
    CCoils coils;
    // The nine arguments are all texts, so the compiler can't catch a swapped pair. Each has its
    // own value here to pin the order; note that the burst maximum comes before the continuous
    // one.
    auto first = coils.Add("i", "s", "mn", "mb", "mc", "f", "d", "n", "7");
    EXPECT_EQ(first->EstimatedImpedance(), "i");
    EXPECT_EQ(first->SwitchSetting(), "s");
    EXPECT_EQ(first->MinFieldStrength(), "mn");
    EXPECT_EQ(first->MaxBurstFieldStrength(), "mb");
    EXPECT_EQ(first->MaxContinuousFieldStrength(), "mc");
    EXPECT_EQ(first->CoilFactor(), "f");
    EXPECT_EQ(first->Description(), "d");
    EXPECT_EQ(first->CoilName(), "n");
    EXPECT_EQ(first->CoilID(), "7");
    // Repeated names and identifiers are accepted: the second coil has the identifier of the
    // first, and the list does not look for duplicates.
    coils.Add("", "", "", "", "", "", "", "same", "7");
    coils.Add("", "", "", "", "", "", "", "same", "9");
    // The coils at positions 2 and 3 move to 1 and 2, so a position remembered from before a
    // removal points to another coil.
    coils.Remove(1);
    ASSERT_EQ(coils.Count(), 2);
    EXPECT_EQ(coils.Item(1)->CoilID(), "7");
    EXPECT_EQ(coils.Item(2)->CoilID(), "9");
    // Item gives the coil itself.
    coils.Item(1)->SetCoilName("changed");
    EXPECT_EQ(coils.Item(1)->CoilName(), "changed");
    EXPECT_THROW(coils.Remove(3), VbError);
}

TEST_F(CoilDatabaseTest, FillCoilNameListSelectsTheFirstCoilOfTheListItself)
{
    enginetest::RecordedWindow window;
    // -1 is no valid entry, which tells a hook that never ran from one that got entry 0.
    int selected = -1;
    // Plays the window's part: entry 0 of the name list stands for Item(1), hence the added 1.
    EngineWindowHooks().SelectCoilName = [&](int entry) {
        selected = entry;
        CurrentTest->SpecialObject = CoilList->Item(entry + 1);
    };
    WriteCoils(QStringLiteral(" 3"));
    LoadCoils();
    FillCoilNameList();
    EXPECT_TRUE(window.visible.value("picCoilHolder"));
    EXPECT_EQ(window.coilNames, (QStringList{"Loop A", "Loop B", "Loop C"}));
    EXPECT_EQ(selected, 0);
    // Compares pointers: the test holds the very coil of the list, not a copy with equal texts.
    EXPECT_EQ(CurrentTest->SpecialObject, CoilList->Item(1));
}

TEST_F(CoilDatabaseTest, WithoutTheWindowTheFirstCoilStillBecomesTheTestsCoil)
{
    // No recorded window is set up here. CreateCoilSpecialObject also has to load the list itself,
    // since SetUp left CoilList null.
    WriteCoils(QStringLiteral("2"));
    CreateCoilSpecialObject();
    ASSERT_EQ(CoilList->Count(), 2);
    EXPECT_EQ(CurrentTest->SpecialObject, CoilList->Item(1));
}

TEST_F(CoilDatabaseTest, WithNoCoilsTheListIsEmptyAndTheTestKeepsItsEmptyCoil)
{
    enginetest::RecordedWindow window;
    bool selectionRan = false;
    EngineWindowHooks().SelectCoilName = [&](int) { selectionRan = true; };
    CreateCoilSpecialObject();
    ASSERT_TRUE(CurrentTest->SpecialObject);
    EXPECT_TRUE(CurrentTest->SpecialObject->CoilName().isEmpty());
    EXPECT_TRUE(window.coilNames.isEmpty());
    // An empty coilNames would also result if the list was never filled. The recorded call shows
    // that it was filled once, with no names.
    EXPECT_EQ(window.CallsStartingWith("FillCoilNames"), QStringList{"FillCoilNames "});
    // With no coils there is no entry 0 to select, so the selection hook must not run.
    EXPECT_FALSE(selectionRan);
}

TEST_F(CoilDatabaseTest, TheTestsCoilSurvivesAReloadUnchanged)
{
    WriteCoils(QStringLiteral("2"));
    CreateCoilSpecialObject();
    // Keeps a second reference, so the coil can be compared by pointer after the list has been
    // replaced.
    const auto coil = CurrentTest->SpecialObject;
    coil->SetDescription("edited");
    WriteCoils(QStringLiteral("1"));
    LoadCoils();
    EXPECT_EQ(CoilList->Count(), 1);
    // A reload builds new coil objects. The test's coil lives on through its own reference with
    // the edited text, and is no longer part of the list.
    EXPECT_NE(CoilList->Item(1), coil);
    EXPECT_EQ(CurrentTest->SpecialObject, coil);
    EXPECT_EQ(coil->Description(), "edited");
    EXPECT_EQ(coil->CoilName(), "Loop A");
}

TEST_F(CoilDatabaseTest, TheShippedCoilDatabaseHoldsThreeCompleteCoilsAndItsSettings)
{
    // QFile::copy does not overwrite an existing file, so this relies on the removal in SetUp.
    ASSERT_TRUE(QFile::copy(QDir(platform::profile::DataDirectory()).filePath("COILS.INI"),
                            SettingsPath(QStringLiteral("COILS.INI"))));
    LoadCoils();
    ASSERT_EQ(CoilList->Count(), 3);
    for (int k = 1; k <= 3; ++k) {
        const auto coil = CoilList->Item(k);
        EXPECT_EQ(coil->CoilID(), QString::number(k));
        EXPECT_FALSE(coil->CoilName().isEmpty());
        EXPECT_GT(numtext::Val(coil->CoilFactor()), 0);
        // The strengths are stored as text and must be compared as numbers: as text, "100" would
        // sort before "2".
        EXPECT_GT(numtext::Val(coil->MaxContinuousFieldStrength()), numtext::Val(coil->MinFieldStrength()));
        EXPECT_GT(numtext::Val(coil->MaxBurstFieldStrength()), numtext::Val(coil->MinFieldStrength()));
    }
    // These settings lie outside the coil sections, so they are read straight from the file and
    // not through CoilList.
    const auto read = [](const char* section, const char* key) {
        return ReadIniString("COILS.INI", QString::fromLatin1(section), QString::fromLatin1(key));
    };
    EXPECT_EQ(read("GENERAL", "VOLTAGE_DEVIATION"), "20");
    EXPECT_EQ(read("GENERAL", "ADJUSTMENT_FACTOR"), "97");
    for (const char* key : {"COIL_FACTOR_MIN", "COIL_FACTOR_MAX", "MIN_FIELD_STRENGTH_MIN", "MIN_FIELD_STRENGTH_MAX",
                            "MAX_CONTINUOUS_FIELD_STRENGTH_MIN", "MAX_CONTINUOUS_FIELD_STRENGTH_MAX",
                            "MAX_BURST_FIELD_STRENGTH_MIN", "MAX_BURST_FIELD_STRENGTH_MAX"})
        EXPECT_TRUE(numtext::IsNumeric(read("COIL_LIMITS", key))) << key;
}

} // namespace
