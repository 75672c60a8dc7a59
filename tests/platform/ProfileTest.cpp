/*
 * Checks the reading and writing of INI settings files: how names match, what a write leaves
 * untouched, what a failed write does to the old file, and where files are looked for. The fixture
 * points the settings directory at a fresh temporary folder, so bare file names resolve there and
 * its listing shows stray files. There are two ways in: calls that take a file name and work on
 * one value, and ProfileDocument, which is changed in memory and saved as a whole. Many results
 * are compared byte for byte, because line ends, order and spacing are part of what a write must
 * keep.
 */
#include "platform/profile/Profile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/counted/CountedAllocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>


using namespace platform::profile;

namespace {

// Restores one environment variable at the end of a test.
class ScopedEnv {
public:
    // A null value unsets the variable, while an empty one that is not null sets it to "". Only
    // the pointer to the name is kept, so the name must outlive the object, as a string literal
    // does.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // had_ is needed because a variable that was set but empty must come back as empty, not be
        // removed.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Every test works in a settings directory of its own.
class ProfileTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Must stay below home: its initialiser needs the folder's path, and being destroyed first it
    // restores the variable before the folder is deleted.
    ScopedEnv env{"VANTOR_HOME", home.path().toUtf8()};

    QString Path(const QString& name) const { return home.path() + QLatin1Char('/') + name; }
    QStringList Files() const
    {
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would fail the tests that compare this list.
        QStringList files = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
        files.sort(Qt::CaseSensitive);
        return files;
    }
};

// The bytes E9, FC and 80 are é, ü and € in Windows-1252 and do not form valid UTF-8 here. Blanks
// around names and values, an empty value and two keys differing only in case each serve a check
// in the tests that use this file.
const QByteArray kWindowsFile =
    "; written by the old bench PC\r\n"
    "[General]\r\n"
    "Parameter Type =Voltage \r\n"
    "  Company_Name  =  Caf\xE9 M\xFCller \x80 \r\n"
    "EMPTY=\r\n"
    "\r\n"
    "[ Other Section ]\r\n"
    "x=1\r\n"
    "X=2\r\n";

TEST_F(ProfileTest, ReadsAWindowsWrittenFileByItsRules)
{
    WriteBytes(Path("VANTOR.INI"), kWindowsFile);
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    // Case and outer blanks are ignored in the names asked for as well as in those in the file: "
    // GENERAL " finds [General], and "PARAMETER TYPE " finds "Parameter Type ".
    const Case cases[] = {
        {"General", "Parameter Type", "Voltage"},
        {"general", "PARAMETER TYPE ", "Voltage"},
        {" GENERAL ", "company_name", QString::fromUtf8("Café Müller €")},
        {"General", "EMPTY", ""},  // empty value: "" and not the default
        {"General", "absent", "dflt"},
        {"absent", "x", "dflt"},
        {"other section", "X", "1"},  // the first of two equal keys wins
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadValue("vantor.ini", c.section, c.key, "dflt"), c.expected)
            << c.section << " / " << c.key;
    }
    // Listed names lose their outer blanks but keep the file's own case, whatever case the caller
    // used.
    EXPECT_EQ(SectionNames("VANTOR.INI"), QStringList({"General", "Other Section"}));
    EXPECT_EQ(KeyNames("GENERAL", "VANTOR.INI"), QStringList({"Parameter Type", "Company_Name", "EMPTY"}));
    EXPECT_EQ(ReadValue("missing.ini", "General", "x", "dflt"), "dflt");
}

TEST_F(ProfileTest, LfOnlyAndUtf8FilesAreRead)
{
    // C3 A9 is é in UTF-8 but would be two characters in Windows-1252, so this fails if each file
    // were decoded as the latter.
    WriteBytes(Path("a.ini"), "[S]\nK=Caf\xC3\xA9\nL = 2\n");
    EXPECT_EQ(ReadValue("a.ini", "S", "K"), QString::fromUtf8("Café"));
    EXPECT_EQ(ReadValue("a.ini", "S", "L"), "2");
}

TEST_F(ProfileTest, ReadsAreCutToTheBuffer)
{
    const QString longValue(600, QLatin1Char('v'));
    ASSERT_TRUE(WriteString("S", "K", longValue, "cut.ini"));
    struct Case {
        const char* key;
        QString defaultValue;
        int bufferSize;
        int expectedCount;
    };
    // The size includes room for a terminator, so at most size - 1 characters come back: 500 gives
    // 499, 1 gives none, and 601 just holds all 600. A default is cut in the same way: 30
    // characters into 20 give 19.
    const Case cases[] = {
        {"K", "", 500, 499}, {"K", "", 20, 19}, {"K", "", 1, 0}, {"K", "", 601, 600},
        {"absent", QString(30, QLatin1Char('d')), 20, 19}, {"absent", "", 500, 0},
    };
    for (const Case& c : cases) {
        // Starts non-empty so that the cases expecting a count of 0 prove that the result is
        // overwritten.
        QString result = "junk";
        const int count = GetString("S", c.key, c.defaultValue, result, c.bufferSize, "cut.ini");
        EXPECT_EQ(count, c.expectedCount) << c.key << " " << c.bufferSize;
        EXPECT_EQ(result.size(), c.expectedCount);
    }
    EXPECT_EQ(ReadValue("cut.ini", "S", "K"), longValue);  // no buffer: no cut
}

TEST_F(ProfileTest, WritesPlaceNewKeysAndSectionsAndKeepTheRest)
{
    WriteBytes(Path("VANTOR.INI"), kWindowsFile);
    ASSERT_TRUE(WriteString("GENERAL", "NewKey", " 1", "VANTOR.INI"));
    ASSERT_TRUE(WriteString("general", "parameter type", "Current", "VANTOR.INI"));
    ASSERT_TRUE(WriteString("Third", "A", "b", "VANTOR.INI"));

    // A changed line is rewritten without blanks around the name but keeps the file's spelling,
    // "Parameter Type". The untouched Company_Name line keeps its blanks, yet its characters are
    // now UTF-8: the byte 80 has become E2 82 AC. NewKey goes after the section's last key and
    // before the blank line that ends it, and the unknown section goes to the end of the file.
    const QByteArray expected =
        "; written by the old bench PC\r\n"
        "[General]\r\n"
        "Parameter Type=Current\r\n"
        "  Company_Name  =  Caf\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC \r\n"
        "EMPTY=\r\n"
        "NewKey= 1\r\n"
        "\r\n"
        "[ Other Section ]\r\n"
        "x=1\r\n"
        "X=2\r\n"
        "[Third]\r\n"
        "A=b\r\n";
    EXPECT_EQ(ReadBytes(Path("VANTOR.INI")), expected);
    EXPECT_EQ(ReadValue("VANTOR.INI", "General", "NEWKEY"), "1");  // the blank stays in the file only
    EXPECT_EQ(Files(), QStringList({"VANTOR.INI"}));  // no temporary file left behind
}

TEST_F(ProfileTest, LineBreaksAndNulCannotSmuggleKeysOrSections)
{
    struct Case {
        QString section;
        QString key;
        QString value;
        QByteArray line;  // the one line the value gives
        QString sectionRead;
    };
    // Each CR, LF and NUL becomes one blank, so "a\r\nEVIL=1" turns into "a  EVIL=1" with two. In
    // a section name the closing bracket is replaced as well: "S]\r\n[T" gives "S   [T" with three
    // blanks.
    const Case cases[] = {
        {"S", "K", "a\r\nEVIL=1", "K=a  EVIL=1", "S"},
        {"S", "K\nEVIL", "x", "K EVIL=x", "S"},
        {"S", "K", QString("a") + QChar(0) + "b", "K=a b", "S"},
        {"S]\r\n[T", "K", "v", "K=v", "S   [T"},
    };
    for (const Case& c : cases) {
        const QString file = "x3.ini";
        // Each case starts without the file, so the line count below covers this case's write
        // alone.
        QFile::remove(Path(file));
        ASSERT_TRUE(WriteString(c.section, c.key, c.value, file));
        const QList<QByteArray> lines = ReadBytes(Path(file)).split('\n');
        // Splitting "header\r\nline\r\n" at LF leaves an empty third piece; a fourth would mean
        // that a value or name had started a line of its own.
        ASSERT_EQ(lines.size(), 3) << ReadBytes(Path(file)).constData();  // header, line, end
        EXPECT_EQ(lines[1], c.line + "\r");
        EXPECT_EQ(SectionNames(file), QStringList({c.sectionRead}));
        EXPECT_EQ(KeyNames(c.sectionRead, file).size(), 1);
        // Asks with the raw section and key, so a read has to replace the same characters as the
        // write did, or it would return "absent". The expected value starts after the first '=',
        // and a second one belongs to the value.
        EXPECT_EQ(ReadValue(file, c.section, c.key, "absent"), QString::fromUtf8(c.line.mid(c.line.indexOf('=') + 1)));
    }
}

TEST_F(ProfileTest, AWriteIntoAFolderThatCannotExistIsReported)
{
    // An ordinary file stands where the folder would have to be, so creating the folder fails
    // whatever rights the user has.
    WriteBytes(Path("plain"), "not a folder");
    const QString target = Path("plain/VANTOR.INI");
    QString error;
    EXPECT_FALSE(WriteString("S", "K", "v", target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains("VANTOR.INI")) << error.toStdString();
    EXPECT_EQ(ReadBytes(Path("plain")), "not a folder");

    ProfileDocument document;
    document.SetValue("S", "K", "v");
    // Emptied so that the next check cannot pass on the message WriteString left.
    error.clear();
    EXPECT_FALSE(document.Save(target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReplaceFileAtomically(target, "x", &error));
}

// A write that fails half-way (here: the file-size limit, which holds for
// root too) leaves the old file whole and no temporary file behind.
TEST_F(ProfileTest, AWriteThatFailsHalfWayLeavesTheOldFile)
{
    const QByteArray old = "[S]\r\nK=old\r\n";
    WriteBytes(Path("keep.ini"), old);
    // Reading before the failure means that the read at the end would also reveal a remembered
    // copy that had taken on the new value.
    ASSERT_EQ(ReadValue("keep.ini", "S", "K"), "old");

    QString error;
    QString saveError;
    bool written = false;
    bool saved2 = false;
    {
        // The outcomes are carried out in the variables above, so that the checks run after this
        // object is gone.
        const testsupport::FullDisk full;
        ASSERT_TRUE(full.InForce());
        written = WriteString("S", "K", QString(4000, QLatin1Char('n')), "keep.ini", &error);
        ProfileDocument document;
        document.SetValue("S", "K", QString(4000, QLatin1Char('n')));
        saved2 = document.Save("keep.ini", &saveError);
    }

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(saved2);
    EXPECT_FALSE(saveError.isEmpty());
    EXPECT_EQ(ReadBytes(Path("keep.ini")), old);
    EXPECT_EQ(ReadValue("keep.ini", "S", "K"), "old");
    EXPECT_EQ(Files(), QStringList({"keep.ini"}));
}

TEST_F(ProfileTest, ReadsFollowChangesMadeBehindOurBack)
{
    WriteBytes(Path("live.ini"), "[S]\r\nK=one\r\n");
    ASSERT_EQ(ReadValue("live.ini", "S", "K"), "one");

    // Another size.
    WriteBytes(Path("live.ini"), "[S]\r\nK=three\r\n");
    EXPECT_EQ(ReadValue("live.ini", "S", "K"), "three");

    // The same size, put in place by a rename as editors do.
    WriteBytes(Path("other"), "[S]\r\nK=seven\r\n");
    // QFile::rename does not overwrite an existing file, so the old one has to go first. "three"
    // and "seven" have equal length, so the file's size alone cannot give the change away.
    ASSERT_TRUE(QFile::remove(Path("live.ini")));
    ASSERT_TRUE(QFile::rename(Path("other"), Path("live.ini")));
    EXPECT_EQ(ReadValue("live.ini", "S", "K"), "seven");

    // Removed: the default again.
    ASSERT_TRUE(QFile::remove(Path("live.ini")));
    EXPECT_EQ(ReadValue("live.ini", "S", "K", "gone"), "gone");
}

TEST_F(ProfileTest, BareNamesMatchTheSettingsFileOfAnyCase)
{
    WriteBytes(Path("Coils.ini"), "[C]\r\nK=1\r\n");
    EXPECT_EQ(ResolvePath("COILS.INI"), Path("Coils.ini"));
    EXPECT_EQ(ReadValue("COILS.INI", "c", "k"), "1");
    // A third spelling must reach the existing Coils.ini; on a case-sensitive file system a
    // careless write would create a second file beside it.
    ASSERT_TRUE(WriteString("C", "K", "2", "coils.INI"));
    EXPECT_EQ(Files(), QStringList({"Coils.ini"}));
    EXPECT_EQ(ReadValue("Coils.ini", "C", "K"), "2");

    // A new bare name is created with the case it was given.
    ASSERT_TRUE(WriteString("N", "K", "v", "New.Ini"));
    EXPECT_TRUE(QFileInfo::exists(Path("New.Ini")));
    // A name with a folder is used as it stands.
    EXPECT_EQ(ResolvePath(home.path() + "/sub/X.ini"), home.path() + "/sub/X.ini");
}

TEST_F(ProfileTest, SettingsDirectoryFallsBackToTheConfigFolder)
{
    QTemporaryDir config;
    // The null value removes the variable the fixture set. At the end of the test this object puts
    // the fixture's value back, and only then does the fixture restore the original.
    ScopedEnv noHome("VANTOR_HOME", QByteArray());
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(SettingsDirectory(), config.path() + "/vantor");
    // The temporary folder began empty, so asking for the settings directory must also have
    // created it.
    EXPECT_TRUE(QFileInfo(config.path() + "/vantor").isDir());
}

TEST_F(ProfileTest, DefaultFilesAreInstalledOnlyWhenMissing)
{
    QTemporaryDir data;
    WriteBytes(data.path() + "/CONFTAVO.INI", "[A]\r\nK=default\r\n");
    WriteBytes(data.path() + "/SOURCES.INI", "[B]\r\nK=default\r\n");
    // The operator's copy differs in case from the default CONFTAVO.INI and must still count as
    // present, or the default would be installed beside it.
    WriteBytes(Path("conftavo.ini"), "[A]\r\nK=mine\r\n");
    ScopedEnv dataDir("VANTOR_DATA_DIR", data.path().toUtf8());
    EXPECT_EQ(DataDirectory(), data.path());

    InstallDefaultFiles();
    EXPECT_EQ(ReadValue("CONFTAVO.INI", "A", "K"), "mine");
    EXPECT_EQ(ReadValue("SOURCES.INI", "B", "K"), "default");
    // The sort is case-sensitive, which puts capitals before small letters.
    EXPECT_EQ(Files(), QStringList({"SOURCES.INI", "conftavo.ini"}));
}

TEST_F(ProfileTest, DeletingKeysAndSections)
{
    WriteBytes(Path("d.ini"), "[A]\r\nK=1\r\nL=2\r\n[B]\r\nM=3\r\n");
    ASSERT_TRUE(DeleteKey("a", "k", "d.ini"));
    ASSERT_TRUE(DeleteSection("B", "d.ini"));
    // Removing something that is not there counts as success and leaves the content alone; for a
    // missing file, as with never.ini below, it does not create one either.
    ASSERT_TRUE(DeleteKey("A", "absent", "d.ini"));
    ASSERT_TRUE(DeleteSection("absent", "d.ini"));
    EXPECT_EQ(ReadBytes(Path("d.ini")), "[A]\r\nL=2\r\n");
    EXPECT_TRUE(DeleteKey("A", "K", "never.ini"));
    EXPECT_FALSE(QFileInfo::exists(Path("never.ini")));
}

TEST_F(ProfileTest, DocumentsBuildAndSaveWholeFiles)
{
    ProfileDocument document;
    // A failed load is reported, and the document can still be filled and saved afterwards.
    EXPECT_FALSE(document.Load("absent.PLS"));
    document.SetValue("Test", "Description", QString(2000, QLatin1Char('d')));
    document.SetValue("Test", "Version", "Vantor 6");
    document.SetValue("Variation 1", "Name", "Voltage");
    document.RemoveKey("Test", "Version");
    EXPECT_TRUE(document.Contains("TEST", "description"));
    EXPECT_FALSE(document.Contains("Test", "Version"));
    ASSERT_TRUE(document.Save(Path("t.PLS")));

    ProfileDocument loaded;
    ASSERT_TRUE(loaded.Load(Path("t.PLS")));
    EXPECT_EQ(loaded.Value("test", "DESCRIPTION").size(), 2000);
    // The optional last argument is a buffer size with room for a terminator, as in GetString: 500
    // gives 499 characters, while leaving it out gives all 2000.
    EXPECT_EQ(loaded.Value("test", "DESCRIPTION", QString(), 500).size(), 499);
    EXPECT_EQ(loaded.Value("test", "absent", "dflt"), "dflt");
    EXPECT_EQ(loaded.SectionNames(), QStringList({"Test", "Variation 1"}));
    EXPECT_EQ(loaded.KeyNames("variation 1"), QStringList({"Name"}));
    EXPECT_EQ(loaded.ToBytes(), ReadBytes(Path("t.PLS")));
    // The single-value reads see the saved file at once.
    EXPECT_EQ(ReadValue(Path("t.PLS"), "Variation 1", "Name"), "Voltage");

    loaded.RemoveSection("Test");
    EXPECT_EQ(loaded.ToBytes(), "[Variation 1]\r\nName=Voltage\r\n");
    // A copy is independent: changing it leaves loaded at "Voltage", and only the assignment below
    // brings "Current" over.
    ProfileDocument copy = loaded;
    copy.SetValue("Variation 1", "Name", "Current");
    EXPECT_EQ(loaded.Value("Variation 1", "Name"), "Voltage");
    loaded = copy;
    EXPECT_EQ(loaded.Value("Variation 1", "Name"), "Current");
}

// Of two sections or keys of one name the first is read; once it is
// removed, the next one of that name is.
TEST_F(ProfileTest, TheFirstOfEqualNamesIsReadAndTheNextOnceItIsRemoved)
{
    // The line before the first header belongs to the section with the empty name. The three
    // headers [A], [a ] and [ A] are equal once case and outer blanks are ignored, but they stay
    // separate sections.
    WriteBytes(Path("dup.ini"), "k=0\r\n[A]\r\nk=1\r\n K =9\r\n[a ]\r\nk=2\r\nm=3\r\n[ A]\r\nK=4\r\nk=5\r\n");
    ProfileDocument document;
    ASSERT_TRUE(document.Load(Path("dup.ini")));
    const auto read = [&](const char* section, const char* key) { return document.Value(section, key, "-"); };
    EXPECT_EQ(read("", "K"), "0");
    EXPECT_EQ(read("a", "K"), "1");
    // Only the first section of a name is searched: m exists in the second one, yet the default
    // comes back until the first is removed.
    EXPECT_EQ(read("A", "m"), "-");
    EXPECT_EQ(document.SectionNames(), QStringList({"A", "a", "A"}));
    // Counts both k=1 and K=9, though only the first can be read.
    EXPECT_EQ(document.KeyCount("A"), 2);

    document.RemoveKey("A", "k");
    EXPECT_EQ(read("A", "k"), "9");
    // With k=1 gone, K=9 is the first match, so its value is replaced in place; the single name
    // "K" below shows that no second key was added.
    document.SetValue("A", "k", "10");
    EXPECT_EQ(document.KeyNames("a"), QStringList({"K"}));
    document.RemoveSection("a");
    EXPECT_EQ(read("A", "k"), "2");
    EXPECT_EQ(read("A", "M"), "3");
    document.RemoveSection("A");
    EXPECT_EQ(read("a", "k"), "4");
    document.RemoveKey("a", "K");
    EXPECT_EQ(read("a", "k"), "5");
    // The empty name removes the keys before the first header, here k=0, and leaves the named
    // sections alone.
    document.RemoveSection("");
    EXPECT_EQ(read("", "k"), "-");
    EXPECT_EQ(document.ToBytes(), "[ A]\r\nk=5\r\n");
}

// Names match without regard to case and outer blanks whatever their length
// and alphabet: short ASCII names are folded on the stack, others on the
// heap, and a name of one kind must find the same name of the other.
TEST_F(ProfileTest, NamesOfAnyLengthAndAlphabetMatchWithoutRegardToCase)
{
    // This name has 73 characters and the next one 64, so both sides of the limit for folding on
    // the stack are covered.
    const QString longName = QString(70, QLatin1Char('N')) + QStringLiteral("ame");
    const QString longestOnStack = QString(63, QLatin1Char('n')) + QLatin1Char('X');
    const QString kelvin = QString(QChar(0x212A)) + QStringLiteral("ey"); // KELVIN SIGN folds to "k"
    struct Case {
        QString written;
        QString asked;
    };
    // The last two cases pair a name holding U+212A with its plain ASCII form, once in the file
    // and once in the question, so both ways of folding must give the same result.
    const Case cases[] = {
        {longName, longName.toLower()},
        {QStringLiteral(" ") + longName + QStringLiteral("\t"), longName.toUpper()},
        {longestOnStack, longestOnStack.toUpper()},
        {longestOnStack.toUpper(), QStringLiteral("\t") + longestOnStack},
        {QString::fromUtf8("M\xC3\xBCller"), QString::fromUtf8("M\xC3\x9CLLER")},
        {kelvin, QStringLiteral("KEY")},
        {QStringLiteral("key"), kelvin},
    };
    for (const Case& c : cases) {
        const QString file = Path("names.ini");
        // The name serves as section and as key, so one lookup tests the matching of both.
        WriteBytes(file, "[" + c.written.toUtf8() + "]\r\n" + c.written.toUtf8() + "=found\r\n");
        ProfileDocument document;
        ASSERT_TRUE(document.Load(file));
        EXPECT_EQ(document.Value(c.asked, c.asked, "-"), "found") << c.written.toStdString() << " / " << c.asked.toStdString();
        // One character more must not match, which rules out comparing only a common beginning.
        EXPECT_EQ(document.Value(c.asked, c.asked + QLatin1Char('x'), "-"), "-") << c.written.toStdString();
    }
}

// A file of many small sections costs a small multiple of its size while it
// is read, and nothing once the document is gone: the memory the allocator
// hands out is counted, so no other work on the machine changes the figure.
TEST_F(ProfileTest, AFileOfManySmallSectionsCostsWhatItsSizeSays)
{
    if (!countedalloc::Available())
        GTEST_SKIP() << "the sanitizer owns the allocator: nothing is counted";
    constexpr int kSections = 100000;
    QByteArray bytes;
    for (int i = 0; i < kSections; ++i)
        bytes += "[S" + QByteArray::number(i) + "]\r\nK=" + QByteArray::number(i) + "\r\n";
    WriteBytes(Path("many.PLS"), bytes);

    // Taken once bytes is built and the file written, so the test's own buffer is not charged to
    // the document.
    const long long before = countedalloc::HeldBytes();
    countedalloc::ResetPeak();
    {
        ProfileDocument document;
        ASSERT_TRUE(document.Load(Path("many.PLS")));
        EXPECT_EQ(document.SectionCount(), kSections);
        EXPECT_EQ(document.Value("s99999", "k"), "99999");
        EXPECT_EQ(document.Value("S0", "K"), "0");
    }
    const long long peak = countedalloc::PeakBytes() - before;
    // Each section takes 9 bytes plus its number twice, which makes 1,877,780 bytes for 100,000
    // sections. The limit is therefore about 18.8 million bytes, or some 187 per section, and
    // covers whatever Load holds for a while as well as the finished document.
    EXPECT_LT(peak, 10 * bytes.size()) << "peak " << peak << " for a file of " << bytes.size() << " bytes";
    // Measured after the block has destroyed the document; the 65,536 bytes of slack are far below
    // one byte per section.
    EXPECT_LT(countedalloc::HeldBytes() - before, 64 * 1024);
}

} // namespace
