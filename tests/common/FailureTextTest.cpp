#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A failed check on a text shows the text, quoted and escaped, not its bytes,
// in every test file: this one includes no printer itself.
TEST(FailureText, ShowsTextsAsText)
{
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Test stopped by User")), "\"Test stopped by User\"");
    EXPECT_EQ(::testing::PrintToString(QString()), "\"\"");
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Ohm \u03a9")), "\"Ohm \\xCE\\xA9\"\n    As Text: \"Ohm \u03a9\"");
    EXPECT_EQ(::testing::PrintToString(QByteArray(":PHASE:ENABLE ALLPH\r\n")), "\":PHASE:ENABLE ALLPH\\r\\n\"");
    EXPECT_EQ(::testing::PrintToString(QStringList{QStringLiteral("a"), QStringLiteral("b")}), "{ \"a\", \"b\" }");
}

} // namespace
