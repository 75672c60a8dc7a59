/*
 * Checks that multi-line texts with very long lines survive encoding and decoding, both directly
 * and through a document that is saved and loaded again.
 */
#include "platform/profile/IniRoutines.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::profile::ProfileDocument;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Test and report files keep long multi-line values whole: a line longer
// than the 16-bit field positions of the list walk still reads back.
TEST(IniTextLongLines, ALineLongerThan32767CharactersReadsBackWhole)
{
    // 33000 is past 32767, the largest value a 16-bit position can hold. In the third case below
    // the stored break takes characters 32766 to 32769, so it starts within that range and ends
    // beyond it.
    const QString longLine(33000, QLatin1Char('a'));
    const struct {
        QString text;
        QString readBack;
    } cases[] = {
        {longLine + CRLF + "b", longLine + CRLF + "b" + CRLF},
        {"first" + CRLF + longLine + CRLF, "first" + CRLF + longLine + CRLF},
        {QString(32765, QLatin1Char('x')) + CRLF + "y", QString(32765, QLatin1Char('x')) + CRLF + "y" + CRLF},
        {longLine + CRLF + CRLF + longLine, longLine + CRLF + CRLF + longLine + CRLF},
    };
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/long.PLS");
    for (const auto& c : cases) {
        const QString stored = EncodeIniText(c.text);
        QString decoded;
        EXPECT_NO_THROW(decoded = DecodeIniText(stored));
        EXPECT_EQ(decoded.size(), c.readBack.size());
        // Compared as a bool, so a failure does not print tens of thousands of characters; the
        // size check before it shows the lengths.
        EXPECT_TRUE(decoded == c.readBack);

        ProfileDocument document;
        WriteIniTextTo(document, "Test", "Description", c.text);
        ASSERT_TRUE(document.Save(file));
        // A second, fresh document makes sure the text read comes from the saved file.
        ProfileDocument loaded;
        ASSERT_TRUE(loaded.Load(file));
        QString read;
        EXPECT_NO_THROW(read = ReadIniTextFrom(loaded, "Test", "Description"));
        EXPECT_EQ(read.size(), c.readBack.size());
        EXPECT_TRUE(read == c.readBack);
    }
}

} // namespace
