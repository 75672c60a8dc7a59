#include "common/TextTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A text keeps to one line of its file: line breaks and backslashes are
// written as escapes and come back as the characters.
TEST(TextTable, EscapesInATextBecomeTheirCharacters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("texts.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# a comment\n"
               "152=Message 1 : Connection Failure\\n\\n\n"
               "153=one\\rtwo\n"
               "154=C:\\\\TEMP\\\\x\n"
               "155=a \\t stays, so does a last \\\n"
               "206= \n");
    file.close();

    const TextTable table(dir.path());
    EXPECT_EQ(table.Text(152), QStringLiteral("Message 1 : Connection Failure\n\n"));
    EXPECT_EQ(table.Text(153), QStringLiteral("one\rtwo"));
    EXPECT_EQ(table.Text(154), QStringLiteral("C:\\TEMP\\x"));
    EXPECT_EQ(table.Text(155), QStringLiteral("a \\t stays, so does a last \\"));
    EXPECT_EQ(table.Text(206), QStringLiteral(" "));
    EXPECT_FALSE(table.Contains(1));
}
