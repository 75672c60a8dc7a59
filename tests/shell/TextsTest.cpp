/*
 * Checks that texts and pictures looked up by number give the expected content, and that a number
 * with nothing behind it gives an empty result.
 */
#include "vantor/base/Globals.h"
#include "vantor/forms/Pictures.h"
#include "vantor/base/Texts.h"

#include <gtest/gtest.h>

TEST(Texts, NumberedTextsComeFromTheEnglishBlock)
{
    // The expected texts hold only for this offset, so the test stops here if another is in force.
    ASSERT_EQ(LanguageOffset, 16);
    struct Case {
        int number;
        const char* text;
    };
    const QList<Case> cases{{280, "&General"},   {284, "Mode"}, {286, "Non Live"},
                            {293, "Prompt for Summary Report when test finished."},
                            {298, "Italian"},    {302, "Cancel"}, {352, "Company Name"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(LoadResString(c.number), QString::fromUtf8(c.text));
    }
}

TEST(Texts, ANumberWithoutTextGivesAnEmptyText)
{
    // 282 and 300 lie between numbers that have texts, so gaps must behave like numbers outside
    // the range.
    for (int number : {-16, 1, 282, 300, 100000})
        EXPECT_EQ(LoadResString(number), QString()) << number;
}

TEST(Pictures, NumberedPicturesLoadAndMissingOnesAreEmpty)
{
    const QPixmap icon = LoadResPicture(101);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_FALSE(LoadResIcon(101).isNull());
    EXPECT_TRUE(LoadResPicture(9999).isNull());
    EXPECT_TRUE(LoadResIcon(9999).isNull());
}
