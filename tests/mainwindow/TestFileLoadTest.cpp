#include "TestFileFixture.h"
#include "tests/support/FileBytes.h"

#include "platform/profile/Profile.h"
#include "vantor/model/CVariation.h"
#include "tests/support/RunPhases.h"

#include <QFile>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using testfiletest::FileTest;

const QString kNotValid = QStringLiteral("The file %1 is not a valid Vantor file");
const QString kThreePhase = QStringLiteral("This file contains three phase information.\rThe Power Source connected "
                                           "is single phase.\rUnable to load the file.");
const QString kNotAvailable =
    QStringLiteral("This file uses the Test type (%1)\rThis Test is not available.\rUnable to load the file.");

struct Refusal {
    const char* file;
    const char* sourceType;
    bool linkOpen;
    RunPhase runPhase;
    // The messages shown, in order: prompt (%1 = the file), buttons, title
    // (nullptr: the program's default title).
    struct Box {
        QString prompt;
        int buttons;
        const char* title;
    };
    QList<Box> boxes;
};

class LoadRefused : public FileTest {};

// Each refusal shows its message and leaves test, timing, type, editor page
// count and engine as they were.
TEST_F(LoadRefused, EachRefusalShowsItsMessageAndChangesNothing)
{
    const QString running = QStringLiteral("A test is running.\rThe file %1 can be loaded when the test has ended.");
    const QList<Refusal> cases = {
        {"NOVERSION.PLS", "", false, RunPhase::None, {{kNotValid, 0, nullptr}}},
        {"LOWERCASE.PLS", "", false, RunPhase::None, {{kNotValid, 0, nullptr}}},
        {"FOREIGN.PLS", "", true, RunPhase::None, {{kNotValid, 0, nullptr}}},
        {"THREEPHASE.PLS", "SINGLE PHASE", false, RunPhase::None, {{kThreePhase, 64, "Loading File Error"}}},
        {"THREEPHASEMIXED.PLS", "single phase", false, RunPhase::None, {{kThreePhase, 64, "Loading File Error"}}},
        {"EMPTYTYPE.PLS",
         "",
         true,
         RunPhase::None,
         {{QStringLiteral("An Application error has occurred"), 0, nullptr}, {kNotAvailable.arg(QString()), 64, "Test Generator"}}},
        {"UNKNOWNTYPE.PLS", "", true, RunPhase::None, {{kNotAvailable.arg(QStringLiteral("SURGE IMMUNITY")), 64, "Test Generator"}}},
        // A type the system does not offer is refused with the links closed
        // too: the test would run as the type selected.
        {"UNKNOWNTYPE.PLS", "", false, RunPhase::None, {{kNotAvailable.arg(QStringLiteral("SURGE IMMUNITY")), 64, "Test Generator"}}},
        {"EMPTYTYPE.PLS",
         "",
         false,
         RunPhase::None,
         {{QStringLiteral("An Application error has occurred"), 0, nullptr}, {kNotAvailable.arg(QString()), 64, "Test Generator"}}},
        {"VARIATIONSTYPE.PLS",
         "",
         false,
         RunPhase::None,
         {{kNotAvailable.arg(QStringLiteral("VOLTAGE VARIATIONS")), 64, "Test Generator"}}},
        // A part of a type's name is no type of the list.
        {"PARTIALTYPE.PLS", "", true, RunPhase::None, {{kNotAvailable.arg(QStringLiteral("ac voltage")), 64, "Test Generator"}}},
        {"VARIATIONSTYPE.PLS",
         "",
         true,
         RunPhase::None,
         {{kNotAvailable.arg(QStringLiteral("VOLTAGE VARIATIONS")), 64, "Test Generator"}}},
        {"DIPS.PLS", "", false, RunPhase::UnderWay, {{running, 64, "Loading File Error"}}},
        {"DIPS.PLS", "", false, RunPhase::Paused, {{running, 64, "Loading File Error"}}},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.file);
        SCOPED_TRACE(testing::PrintToString(refusal.runPhase));
        QString file = Copy(QString::fromLatin1(refusal.file));
        source_->sourceType = QString::fromLatin1(refusal.sourceType);
        CommunicationsOpen = refusal.linkOpen;
        testsupport::MarkRun(refusal.runPhase);
        const auto test = CurrentTest;
        const auto timing = TestTiming;
        const auto engine = ActiveEngine;
        const int entry = Pulse1->cmbPulseList->currentIndex();
        const int pages = Tab()->count();
        ui::TestResponder::Instance().Clear();
        for (int i = 0; i < refusal.boxes.size(); ++i)
            Answer(ui::vbOK);

        EXPECT_FALSE(LoadFile(file));

        const auto shown = Shown();
        ASSERT_EQ(shown.size(), refusal.boxes.size());
        for (int i = 0; i < shown.size(); ++i) {
            const auto& box = refusal.boxes[i];
            EXPECT_EQ(shown[i].prompt, box.prompt.contains(QLatin1String("%1")) ? box.prompt.arg(file) : box.prompt);
            EXPECT_EQ(shown[i].buttons, box.buttons);
            if (box.title)
                EXPECT_EQ(shown[i].title, QString::fromLatin1(box.title));
            else
                EXPECT_NE(shown[i].title, QStringLiteral("Loading File Error"));
        }
        EXPECT_EQ(CurrentTest, test);
        EXPECT_EQ(TestTiming, timing);
        EXPECT_EQ(ActiveEngine, engine);
        EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), entry);
        EXPECT_EQ(Tab()->count(), pages);
        MarkRunStopped();
    }
}

// A file that passes the checks but cannot be read whole is refused before
// the test type changes: the window keeps its variations test.
TEST_F(LoadRefused, UnreadableFileKeepsTestTypeEditorAndEngine)
{
    Build(QStringLiteral("AC VOLTAGE VARIATIONS"));
    CurrentTest->SetTestName(QStringLiteral("kept.PLS"));
    const auto test = CurrentTest;
    const auto engine = ActiveEngine;
    const int entry = Pulse1->cmbPulseList->currentIndex();
    QString file = Copy(QStringLiteral("BROKEN.PLS"));
    Answer(ui::vbOK);
    EXPECT_FALSE(LoadFile(file));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.startsWith(kNotValid.arg(file) + QLatin1Char('\r'))) << Shown()[0].prompt.toStdString();
    EXPECT_EQ(CurrentTest, test);
    EXPECT_EQ(CurrentTest->TestName(), "kept.PLS");
    EXPECT_EQ(ActiveEngine, engine);
    EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), entry);
}

// A test file cut short anywhere (a copy stopped early, a full disk) is
// refused with the "not a valid" message; the loaded test stays whole, with
// its type, editor and engine.
TEST_F(LoadRefused, FileCutShortIsRefusedAndTheLoadedTestStays)
{
    QFile whole(testfiletest::FixturePath(QStringLiteral("DIPS.PLS")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Each cut: the text it falls after, and how far past its start.
    const struct {
        const char* after;
        int offset;
    } cuts[] = {{"Variation Count=4", 17},       {"[Test1 TEST PARAMETER DESCRIPTION]", 0},
                {"Parameter 3=TINTERVAL", 21},    {"[Test1 VOLTAGE STATE 1]", 24},
                {"[Test1 TEVENT]", 0},            {"[Test1 TINTERVAL STATE 1]", 40},
                {"[Test1 PHASE SELECTION]", 23},  {"[Test1 General Parameter Information]", 0},
                {"GenParameter Count=0", 19},     {"[Test1 Time Information]", 25},
                {"StepDelayMode=0", 0},           {"PulseTime=", 10}};
    CurrentTest->SetTestName(QStringLiteral("kept.PLS"));
    const auto test = CurrentTest;
    const auto timing = TestTiming;
    const auto engine = ActiveEngine;
    const int entry = Pulse1->cmbPulseList->currentIndex();
    const int pages = Tab()->count();
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.after);
        const qsizetype at = bytes.indexOf(cut.after);
        ASSERT_GE(at, 0);
        QString file = Path(QStringLiteral("CUT.PLS"));
        QFile cutFile(file);
        ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cutFile.write(bytes.left(at + cut.offset));
        cutFile.close();
        ui::TestResponder::Instance().Clear();
        Answer(ui::vbOK);

        EXPECT_FALSE(LoadFile(file));

        ASSERT_EQ(Shown().size(), 1);
        EXPECT_TRUE(Shown()[0].prompt.startsWith(kNotValid.arg(file) + QLatin1Char('\r')))
            << Shown()[0].prompt.toStdString();
        EXPECT_EQ(CurrentTest, test);
        EXPECT_EQ(TestTiming, timing);
        EXPECT_EQ(CurrentTest->TestName(), "kept.PLS");
        EXPECT_EQ(ActiveEngine, engine);
        EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), entry);
        EXPECT_EQ(Tab()->count(), pages);
    }
    // The whole file loads.
    ui::TestResponder::Instance().Clear();
    QString file = Copy(QStringLiteral("DIPS.PLS"));
    EXPECT_TRUE(LoadFile(file));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(CurrentTest->TestName(), file);
}

class LoadAccepted : public FileTest {};

TEST_F(LoadAccepted, PhaseStatesLoadWithThreePhaseSourceOrOneState)
{
    struct Case {
        const char* file;
        const char* sourceType;
        int states;
    };
    for (const Case& c : {Case{"THREEPHASE.PLS", "THREE PHASE", 3}, Case{"THREEPHASEMIXED.PLS", "", 3},
                          Case{"DIPS.PLS", "SINGLE PHASE", 1}}) {
        SCOPED_TRACE(c.file);
        source_->sourceType = QString::fromLatin1(c.sourceType);
        QString file = Copy(QString::fromLatin1(c.file));
        EXPECT_TRUE(LoadFile(file));
        EXPECT_EQ(CurrentTest->TestName(), file);
        EXPECT_EQ(CurrentTest->Item(QStringLiteral("PHASE SELECTION"))->Count(), c.states);
        EXPECT_TRUE(CurrentTest->Description().startsWith(QLatin1String("Dips of the fixture")));
    }
}

// The file's type text is matched whole against the descriptions, without
// regard to case: it selects the entry of that type (a part of a name is
// refused, see above; so is a type the system does not list, with or without
// a link open).
TEST_F(LoadAccepted, TypeTextSelectsTheEntryOfThatWholeType)
{
    struct Case {
        const char* type;
        const char* from;
        const char* selected;
    };
    for (const Case& c : {Case{"ac voltage dips", "AC VOLTAGE VARIATIONS", "AC VOLTAGE DIPS"},
                          Case{"Ac Voltage Variations", "AC VOLTAGE DIPS", "AC VOLTAGE VARIATIONS"}}) {
        SCOPED_TRACE(c.type);
        Build(QString::fromLatin1(c.from));
        TestChanged = false;
        QString file = Copy(QStringLiteral("PARTIALTYPE.PLS"));
        ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("Test1 Test Information"), QStringLiteral("Pulse Type"),
                                                   QString::fromLatin1(c.type), file));
        EXPECT_TRUE(LoadFile(file));
        EXPECT_EQ(Pulse1->cmbPulseList->currentText(), QString::fromLatin1(c.selected));
        EXPECT_EQ(CurrentTest->TestName(), file);
        EXPECT_TRUE(CurrentTest->Description().startsWith(QLatin1String("Dips of the fixture")));
    }
}

// A save-question cancel left over from an earlier command does not keep an
// automation or sequencer load from reading the file.
TEST_F(LoadAccepted, StaleSavePromptCancelIsIgnored)
{
    SavePromptCancelled = true;
    QString file = Copy(QStringLiteral("DIPS.PLS"));
    EXPECT_TRUE(LoadFile(file));
    EXPECT_EQ(CurrentTest->TestName(), file);
}

// Counts the opens of one file of a folder, as the system reports them: a
// file replaced by a rename is still the same name.
class OpensOf {
public:
    OpensOf(const QString& folder, const QString& name) : name_(QFile::encodeName(name))
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpensOf()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Watching() const { return fd_ >= 0; }
    // The opens since the last call.
    int Count()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && name_ == event->name)
                    ++opens;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    QByteArray name_;
    int fd_ = -1;
};

// A load reads its file once, also when it brings an old file up to date:
// the test comes from the document the upgrade wrote.
TEST_F(LoadAccepted, EachLoadReadsTheFileOnce)
{
    QByteArray legacy = testsupport::ReadBytes(QStringLiteral(VANTOR_TEST_FIXTURES "/model/fixtures/legacy_powermagnetics.PLS"));
    legacy.replace("Version=Vantor Ver 5.10", "Version=Vantor Ver 6.00");
    struct Case {
        const char* file;
        QByteArray bytes;
        int parameters;
    };
    const Case cases[] = {{"DIPS.PLS", testsupport::ReadBytes(testfiletest::FixturePath(QStringLiteral("DIPS.PLS"))), 4},
                          {"LEGACY.PLS", legacy, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QString file = Path(QString::fromLatin1(c.file));
        testsupport::WriteBytes(file, c.bytes);
        OpensOf opens(dir_.path(), QString::fromLatin1(c.file));
        ASSERT_TRUE(opens.Watching());
        EXPECT_TRUE(LoadFile(file));
        EXPECT_EQ(opens.Count(), 1);
        EXPECT_EQ(CurrentTest->TestName(), file);
        EXPECT_EQ(CurrentTest->Count(), c.parameters);
    }
    EXPECT_EQ(CurrentTest->Item(2)->VariationID(), "Frequency");
}

} // namespace
