/*
 * Checks how settings values and multi-line texts go to and from INI files, and how delimited
 * lists are split into fields. The fixture tests share one path in a temporary directory: a test
 * puts bytes or a text there and reads it back through the routines, and some send the same text
 * through a ProfileDocument to compare both ways. The list tests touch no disk; they pass in a
 * text and a position that NextField updates as it goes, so the order of calls matters.
 */
#include "platform/profile/IniRoutines.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::profile::ProfileDocument;

namespace {

const QString CRLF = QStringLiteral("\r\n");

class IniRoutinesTest : public ::testing::Test {
protected:
    // Must stay declared before file, whose initializer calls dir.path(): members are built in the
    // order of declaration.
    QTemporaryDir dir;
    QString file = dir.path() + QStringLiteral("/routines.ini");

    // Gives empty bytes when the file cannot be opened, so an absent file and an empty one look
    // the same here.
    QByteArray FileBytes() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole content. The QFile closes when the function returns, so the bytes are on
    // disk before a routine reads them. A failed ASSERT leaves only this helper; the calling test
    // runs on.
    void SetFile(const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(IniRoutinesTest, EmptyAndAbsentValuesReadAsNothing)
{
    SetFile("[S]\r\nEMPTY=\r\nBLANKS=   \r\nVALUE= 12 \r\n");
    // An empty value, a value of blanks and an absent key all give a null QString, not merely an
    // empty one, and Val turns that into 0.
    for (const char* key : {"EMPTY", "BLANKS", "ABSENT"}) {
        const QString value = ReadIniString(file, "S", key);
        EXPECT_TRUE(value.isNull()) << key;
        EXPECT_EQ(numtext::Val(value), 0.0) << key;
    }
    EXPECT_TRUE(ReadIniString(file, "NOSECTION", "VALUE").isNull());
    EXPECT_TRUE(ReadIniString(dir.path() + "/nofile.ini", "S", "VALUE").isNull());
    // Section and key are found in any letter case, and the blanks around 12 are dropped.
    EXPECT_EQ(ReadIniString(file, "s", "value"), "12");
    EXPECT_EQ(GetIniString(file, "s", "value"), "12");
}

TEST_F(IniRoutinesTest, LongValuesAreCutTo499Characters)
{
    SetFile("[S]\r\nK=" + QByteArray(600, 'x') + "\r\n");
    EXPECT_EQ(ReadIniString(file, "S", "K"), QString(499, QLatin1Char('x')));

    // Whole-file documents keep the value whole.
    ProfileDocument document;
    ASSERT_TRUE(document.Load(file));
    EXPECT_EQ(ReadIniStringFrom(document, "S", "K").size(), 600);
    // An empty value is null by way of a document too, just as in a direct read.
    SetFile("[S]\r\nK=\r\n");
    ASSERT_TRUE(document.Load(file));
    EXPECT_TRUE(ReadIniStringFrom(document, "S", "K").isNull());
}

TEST_F(IniRoutinesTest, MultiLineTextsAreStoredAndReadBack)
{
    struct Case {
        QString text;
        QString stored;
        QString readBack;
    };
    // Encoding turns CR into the two characters \n and LF into \r, so a CR LF pair is stored as
    // \n\r. Decoding turns back only those four characters together. It also ends the last line
    // with a break unless the text already ends with one, so an empty text reads back as one CR
    // LF.
    const Case cases[] = {
        {"Line1\r\nLine2", "Line1\\n\\rLine2", "Line1\r\nLine2\r\n"},
        {"Line1\r\nLine2\r\n", "Line1\\n\\rLine2\\n\\r", "Line1\r\nLine2\r\n"},
        {"", "", "\r\n"},
        {"a\nb", "a\\rb", "a\\rb\r\n"},                  // a lone LF is not turned back
        {"a\rb", "a\\nb", "a\\nb\r\n"},                  // nor a lone CR
        {"x\\n\\ry", "x\\n\\ry", "x\r\ny\r\n"},           // the four characters act as a break
        {"back\\slash", "back\\slash", "back\\slash\r\n"},
        {"one\r\n\r\nthree", "one\\n\\r\\n\\rthree", "one\r\n\r\nthree\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeIniText(c.text), c.stored);
        EXPECT_EQ(DecodeIniText(c.stored), c.readBack);

        ASSERT_TRUE(WriteIniText("Test", "Description", c.text, file));
        EXPECT_EQ(platform::profile::ReadValue(file, "Test", "Description", "absent"), c.stored);
        EXPECT_FALSE(FileBytes().contains("Description=" + c.stored.toUtf8() + "\r\n\r")) << "raw line break";
        EXPECT_EQ(ReadIniText("Test", "Description", file), c.readBack);

        // The same text through a document in memory must be stored and read back just as through
        // the file.
        ProfileDocument document;
        WriteIniTextTo(document, "Test", "Description", c.text);
        EXPECT_EQ(document.Value("Test", "Description"), c.stored);
        EXPECT_EQ(ReadIniTextFrom(document, "Test", "Description"), c.readBack);
    }
    // An absent key gives the same single break as an empty text, so the result cannot tell the
    // two apart.
    EXPECT_EQ(ReadIniText("Test", "Absent", file), CRLF);
    // An empty text writes the key with an empty value; it is not deleted.
    ASSERT_TRUE(WriteIniText("Test", "Description", "", file));
    EXPECT_TRUE(FileBytes().contains("\r\nDescription=\r\n"));
}

// A long description reads back whole from a file, as from a loaded
// document; a single settings key keeps the 499-character cut.
TEST_F(IniRoutinesTest, ALongMultiLineTextReadsBackWholeButASettingsKeyIsCut)
{
    // 40 lines of 13 characters ("Line 01 ....."), the last of 15, joined
    // by 39 line breaks: 600 characters.
    QStringList lines;
    // 39 lines of 13 and one of 15 make 522 characters, and 39 breaks of two add 78. Stored, each
    // break takes four characters, so the value is 678 long, well past the 499-character cut.
    for (int line = 1; line <= 40; ++line)
        lines << QStringLiteral("Line %1").arg(line, 2, 10, QLatin1Char('0')).leftJustified(line < 40 ? 13 : 15, '.');
    const QString text = lines.join(CRLF);
    ASSERT_EQ(text.size(), 600);

    ASSERT_TRUE(WriteIniText("T", "D", text, file));
    EXPECT_EQ(ReadIniText("T", "D", file), text + CRLF);
    // The separator that stood at the old cut no longer splits.
    const QString across = QString(497, QLatin1Char('a')) + CRLF + "tail";
    // The stored break takes characters 498 to 501. A cut at 499 would keep two of its four
    // characters, and decoding would no longer see a break.
    ASSERT_TRUE(WriteIniText("T", "Across", across, file));
    EXPECT_EQ(ReadIniText("T", "Across", file), across + CRLF);

    ProfileDocument document;
    ASSERT_TRUE(document.Load(file));
    EXPECT_EQ(ReadIniTextFrom(document, "T", "D"), text + CRLF);

    const QString key(600, QLatin1Char('k'));
    ASSERT_TRUE(platform::profile::WriteString("Options", "LONG", key, file));
    EXPECT_EQ(ReadIniString(file, "Options", "LONG"), key.left(499));
}

TEST_F(IniRoutinesTest, AFailedWriteIsReported)
{
    // A plain file stands where the path needs a directory, so the write cannot succeed and must
    // return false.
    SetFile("plain");
    EXPECT_FALSE(WriteIniText("T", "D", "x", file + "/below.ini"));
}

// One expected call of NextField: the field returned, then the position and the text as the call
// leaves them.
struct FieldStep {
    QString field;
    int position;
    QString textAfter;
};

// Keeps text and position from step to step, as a caller's loop does, so one wrong step also
// upsets those after it.
void ExpectWalk(const QString& list, const QString& delimiter, const std::vector<FieldStep>& steps)
{
    QString text = list;
    qint16 position = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(NextField(text, position, delimiter), steps[i].field) << list.toStdString() << " step " << i;
        EXPECT_EQ(position, steps[i].position) << list.toStdString() << " step " << i;
        EXPECT_EQ(text, steps[i].textAfter) << list.toStdString() << " step " << i;
    }
}

TEST(NextFieldTest, WalksDelimitedLists)
{
    // A call first drops as many leading characters as position says, then returns what stands
    // before the next delimiter and sets position to that delimiter, counted from 1. "A,B,C" gives
    // A with position 2; the next call drops "A," and gives B. Without a further delimiter the
    // rest is returned, text becomes empty and position 0. An empty field alone does not mean the
    // end: in "a,,b" it comes with position 1.
    ExpectWalk("A,B,C", ",", {{"A", 2, "A,B,C"}, {"B", 2, "B,C"}, {"C", 0, ""}, {"", 0, ""}, {"", 0, ""}});
    ExpectWalk("a,b,", ",", {{"a", 2, "a,b,"}, {"b", 2, "b,"}, {"", 0, ""}});
    ExpectWalk("a,,b", ",", {{"a", 2, "a,,b"}, {"", 1, ",b"}, {"b", 0, ""}});
    ExpectWalk("", ",", {{"", 0, ""}});
    ExpectWalk("abc", ",", {{"abc", 0, ""}});
    ExpectWalk("x,Y", "y", {{"x,Y", 0, ""}});  // compared with case
}

TEST(NextFieldTest, LongerDelimitersNeedThePositionMovedOn)
{
    // The delimiter starts at character 6, so the next call would drop only "GPIB0:" and leave a
    // colon in front of 12. Adding 1 to position skips the second colon. GetParameter carries on
    // the same walk as NextField.
    QString text = "GPIB0::12::INSTR";
    int position = 0;
    EXPECT_EQ(NextField(text, position, "::"), "GPIB0");
    EXPECT_EQ(position, 6);
    position += 1;
    EXPECT_EQ(GetParameter(text, position, "::"), "12");
    position += 1;
    EXPECT_EQ(NextField(text, position, "::"), "INSTR");
    EXPECT_EQ(position, 0);
}

TEST(NextFieldTest, InvalidPositionsRaiseErrors)
{
    // Position 3 lies beyond the two characters of the text, which raises error 5.
    QString text = "ab";
    qint16 position = 3;
    try {
        NextField(text, position, ",");
        ADD_FAILURE() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 5);
    }
    // An int position is taken as well, but a value above 32767 raises error 6.
    int wide = 40000;
    try {
        NextField(text, wide, ",");
        ADD_FAILURE() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
    // The start is valid here; it is the delimiter found at character 40001 that does not fit a
    // 16-bit position.
    QString longText = QString(40000, QLatin1Char('x')) + ",";
    qint16 start = 0;
    try {
        NextField(longText, start, ",");
        ADD_FAILURE() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
    // Without a delimiter a long text is one field.
    QString noDelimiter(40000, QLatin1Char('x'));
    // No delimiter means position goes to 0, so nothing can overflow.
    start = 0;
    EXPECT_EQ(NextField(noDelimiter, start, ",").size(), 40000);
}

TEST(GetNthFieldTest, PicksTrimmedFields)
{
    struct Case {
        QString text;
        QString delimiter;
        int n;
        QString expected;
    };
    // Fields count from 1. A number below 1 or past the last field gives an empty text, the same
    // as a field that is really empty, such as the second of "a,,c".
    const Case cases[] = {
        {" x , y ", ",", 1, "x"},
        {" x , y ", ",", 2, "y"},
        {" x , y ", ",", 3, ""},
        {"abc", ",", 1, "abc"},
        {" abc ", ",", 1, "abc"},
        {"abc", ",", 2, ""},
        {"a,b", ",", 0, ""},
        {"a,b", ",", -1, ""},
        {"", ",", 1, ""},
        {"a,,c", ",", 2, ""},
        {"a,,c", ",", 3, "c"},
        {"\tx\t,y", ",", 1, "\tx\t"},  // blanks only are trimmed
        {"a::b::c", "::", 2, ":b"},    // the rest starts after the delimiter's first character
        {"1;2;3", ";", 3, "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetNthField(c.text, c.delimiter, c.n), c.expected)
            << "'" << c.text.toStdString() << "' n=" << c.n;
    }
}

} // namespace
