#include "LoadedContents.h"
#include "tests/editorbuilder/EditorBuilderFixture.h"
#include "tests/reports/ReportTestSupport.h"

#include "common/VbError.h"
#include "tests/support/ErrorOf.h"
#include "driverlib/generators/FirmwareRecords.h"
#include "driverlib/scopes/CLeCroy.h"
#include "platform/profile/Profile.h"
#include "platform/wordproc/WordDocument.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/ResultsLog.h"
#include "platform/printer/Printer.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/FileBytes.h"
#include "vantor/engines/frmCoilsManager.h"
#include "vantor/model/TestFile.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/PrintTestDocument.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 kMB = 1024 * 1024;

// What can stand at a path where a reader expects a file.
enum class Special { Fifo, Folder, CharacterDevice, OversizedSparse };

const char* NameOf(Special kind)
{
    switch (kind) {
    case Special::Fifo: return "a FIFO";
    case Special::Folder: return "a folder";
    case Special::CharacterDevice: return "a character device";
    case Special::OversizedSparse: return "a sparse file one byte over the limit";
    }
    return "";
}

// Puts the special at `path`: the device through a symbolic link, as a
// name the reader expects can only stand for it that way.
void Put(Special kind, const QString& path, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Special::Fifo:
        ASSERT_EQ(::mkfifo(name.constData(), 0600), 0) << path.toStdString();
        return;
    case Special::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        return;
    case Special::CharacterDevice:
        ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0) << path.toStdString();
        return;
    case Special::OversizedSparse: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(limit + 1));
        return;
    }
    }
}

void Remove(const QString& path)
{
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// The reason each special is refused for, as the readers' messages give it.
QString ReasonFor(Special kind, qint64 limit)
{
    switch (kind) {
    case Special::Fifo: return QStringLiteral("it is a FIFO (named pipe), not a regular file");
    case Special::CharacterDevice: return QStringLiteral("it is a device, not a regular file");
    case Special::Folder: return QStringLiteral("it is a folder, not a file");
    case Special::OversizedSparse: return QStringLiteral("it is larger than %1 MB").arg(limit / kMB);
    }
    return QString();
}

// A reader that opens a FIFO waits for a writer for ever, a writer for a
// reader. Should the code under test still be waiting after some seconds,
// this opens the FIFO at both ends and closes it, so that a reader gets an
// empty file, a writer a broken pipe, and the test fails instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& path) : path_(QFile::encodeName(path))
    {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (done_.wait_for(lock, std::chrono::seconds(10), [this] { return finished_; }))
                return;
            fired_ = true;
            const int fd = ::open(path_.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~FifoWatchdog() { Stop(); }
    // True when the reader had to be released.
    bool Stop()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return fired_;
    }

private:
    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;
};

// A reader of outside files: its limit, the name it is given, and what it
// does with a special file there: refuse it with its message (the reason
// `reason`) and keep what was loaded before.
struct Reader {
    const char* name;
    const char* fileName;
    qint64 limit;
    std::function<void(const QString& path, const QString& reason)> readAndCheck;
};

// The main window with a dips test and a report loaded, as the program has
// them when a client or the operator opens another file.
class SpecialFiles : public editortest::BuiltEditorTest {
protected:
    void SetUp() override
    {
        MarkRunStopped();
        TestChanged = false;
        RemoteControlActive = false;
        CommunicationsOpen = false;
        MainsFrequency = 50;
        BuiltEditorTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Pulse1->ShowTestEditorView();
        Build(QStringLiteral("AC VOLTAGE DIPS"));
        TestChanged = false;
        SetupParameters = std::make_shared<CSetupParameters>();
        InitReportInfo();
        reporttest::MakeTwoTestReport();
    }
    void TearDown() override
    {
        RemoteControlActive = false;
        Pulse1->setEnabled(true);
        Pulse1->ShowTestEditorView();
        BuiltEditorTest::TearDown();
    }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    static QList<ui::DialogRecord> Shown() { return ui::TestResponder::Instance().Shown(); }

    // One message box shown (besides a file dialog), naming the file and the
    // reason.
    static void ExpectOneBox(const QString& part, const QString& reason)
    {
        QList<ui::DialogRecord> boxes = Shown();
        boxes.removeIf([](const ui::DialogRecord& r) { return r.kind != QLatin1String("MsgBox"); });
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].prompt.contains(part)) << boxes[0].prompt.toStdString();
        EXPECT_TRUE(boxes[0].prompt.contains(reason)) << boxes[0].prompt.toStdString();
    }

    // The test loaded before is still the current one, with its name.
    static std::function<void()> TestKept()
    {
        const auto test = CurrentTest;
        const auto timing = TestTiming;
        const QString name = test->TestName();
        return [=] {
            EXPECT_EQ(CurrentTest, test);
            EXPECT_EQ(TestTiming, timing);
            EXPECT_EQ(CurrentTest->TestName(), name);
        };
    }

    static std::function<void()> ReportKept()
    {
        const auto report = CurrentReport;
        const QStringList cells = robustness::Cells(*Report::View().grdFullReport);
        return [=] {
            EXPECT_EQ(CurrentReport, report);
            EXPECT_EQ(robustness::Cells(*Report::View().grdFullReport), cells);
        };
    }

    QTemporaryDir dir_;
};

// Every reader refuses a FIFO, a folder, a character device and a file over
// its limit before reading it, says why in its own message, and keeps what
// was loaded. A reader that blocks on the FIFO is released by the watchdog
// and fails; one that reads the device runs out of memory.
TEST_F(SpecialFiles, EveryReaderRefusesWhatIsNoRegularFileAndKeepsWhatWasLoaded)
{
    using platform::profile::ProfileDocument;
    auto& responder = ui::TestResponder::Instance();
    const QList<Reader> readers = {
        {"File/Open and TestLoadFile", "SPECIAL.PLS", ProfileDocument::kMaxFileBytes,
         [&](const QString& path, const QString& reason) {
             const auto kept = TestKept();
             responder.QueueMsgBoxResult(ui::vbOK);
             Remotecontrol client;
             EXPECT_FALSE(client.TestLoadFile(path).toBool());
             ExpectOneBox(QStringLiteral("The file %1 is not a valid Vantor file").arg(path), reason);
             kept();
         }},
        {"the test model's loader", "MODEL.PLS", ProfileDocument::kMaxFileBytes,
         [&](const QString& path, const QString& reason) {
             const auto kept = TestKept();
             responder.QueueMsgBoxResult(ui::vbOK);
             EXPECT_FALSE(LoadTestFile(path));
             ExpectOneBox(path + QStringLiteral("\nis not a valid test file"), reason);
             kept();
         }},
        {"TestLoadReport", "SPECIAL.rpf", ProfileDocument::kMaxFileBytes,
         [&](const QString& path, const QString& reason) {
             const auto kept = ReportKept();
             responder.QueueMsgBoxResult(ui::vbOK);
             Remotecontrol client;
             EXPECT_FALSE(client.TestLoadReport(path).toBool());
             ExpectOneBox(path + QStringLiteral(" is not a valid Vantorfile."), reason);
             kept();
         }},
        {"the results log beside a report", "LOGGED.RPL", 32 * kMB,
         [&](const QString& path, const QString& reason) {
             // A whole report that names the special as its log.
             const QString report = Path("LOGGED.rpf");
             FullReportAvailable = false;
             ASSERT_TRUE(WriteReportFile(report));
             ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("Logged Results"),
                                                        QStringLiteral("FULL REPORT NAME"), Path("LOGGED."), report));
             const auto kept = ReportKept();
             responder.QueueMsgBoxResult(ui::vbOK);
             Remotecontrol client;
             EXPECT_FALSE(client.TestLoadReport(report).toBool());
             ExpectOneBox(QStringLiteral("The results log %1 cannot be read").arg(path), reason);
             kept();
         }},
        {"the results log of a run", "TTTT.RRR", 32 * kMB,
         [&](const QString& path, const QString& reason) {
             const auto kept = ReportKept();
             QString fault;
             EXPECT_FALSE(LoadResultsGrid(path, &fault));
             EXPECT_EQ(fault, reason);
             kept();
         }},
        {"settings and definition files", "SPECIAL.INI", ProfileDocument::kMaxFileBytes,
         [&](const QString& path, const QString& reason) {
             // Read as absent; never written over.
             EXPECT_EQ(platform::profile::ReadValue(path, QStringLiteral("PORTS"), QStringLiteral("COM1"),
                                                    QStringLiteral("default")),
                       QStringLiteral("default"));
             QString error;
             EXPECT_FALSE(platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM1"),
                                                         QStringLiteral("/dev/ttyS0"), path, &error));
             // What is no file is never written; a file too large to read is
             // not written either, as its content would be lost.
             EXPECT_TRUE(error.contains(path)) << error.toStdString();
             EXPECT_TRUE(error.contains(reason) || error.contains(QStringLiteral("cannot be read")))
                 << error.toStdString();
         }},
        {"the word-processor template", "Vantor.dotx", 32 * kMB,
         [&](const QString& path, const QString& reason) {
             try {
                 wordproc::Document::FromTemplate(path);
                 ADD_FAILURE() << "the template was read";
             } catch (const VbError& e) {
                 EXPECT_EQ(e.Number(), 5151);
                 EXPECT_TRUE(e.Description().contains(reason)) << e.Description().toStdString();
             }
         }},
        {"firmware files (.BIN)", "CARRIER.BIN", firmware::kMaxFileBytes,
         [&](const QString& path, const QString&) { EXPECT_FALSE(firmware::ReadRecordFile(path)); }},
        {"firmware files (.H86)", "CARD.H86", firmware::kMaxFileBytes,
         [&](const QString& path, const QString&) {
             EXPECT_FALSE(firmware::ReadHexFile(path, 1));
             // The version line is read through a file of its own.
             QFile file;
             EXPECT_FALSE(firmware::OpenFirmwareFile(path, file));
             EXPECT_FALSE(file.isOpen());
         }},
        {"the oscilloscope's waveform file", "WAVE.TXT", 64 * kMB,
         [&](const QString& path, const QString&) {
             CLeCroy scope;
             QString reply = QStringLiteral("kept");
             QStringList values{QStringLiteral("kept")};
             double fX = 1, fY = 1;
             QString format;
             EXPECT_EQ(testsupport::ErrorOf([&] { scope.ProcessFileData(path, reply, 3, values, fX, fY, format); }), 53);
             EXPECT_EQ(values, QStringList{QStringLiteral("kept")});
         }},
    };
    for (const Reader& reader : readers) {
        for (Special kind : {Special::Fifo, Special::Folder, Special::CharacterDevice, Special::OversizedSparse}) {
            if (kind == Special::Folder && QString::fromLatin1(reader.fileName).endsWith(QLatin1String(".dotx")))
                continue; // an unpacked template is a folder: the word-processor tests read that form
            SCOPED_TRACE(std::string(reader.name) + ": " + NameOf(kind));
            const QString path = Path(reader.fileName);
            Put(kind, path, reader.limit);
            responder.Clear();
            std::optional<FifoWatchdog> watchdog;
            if (kind == Special::Fifo)
                watchdog.emplace(path);
            reader.readAndCheck(path, ReasonFor(kind, reader.limit));
            EXPECT_FALSE(watchdog && watchdog->Stop()) << "the reader waited on the FIFO";
            EXPECT_EQ(responder.Pending(), 0);
            responder.Clear();
            Remove(path);
        }
    }
}

// What can stand where a writer is to put a file, directly or through a
// symbolic link.
enum class Target { Fifo, Folder, Device, LinkToFifo, LinkToFolder, LinkToDevice };

const char* NameOf(Target kind)
{
    switch (kind) {
    case Target::Fifo: return "a FIFO";
    case Target::Folder: return "a folder";
    case Target::Device: return "a device";
    case Target::LinkToFifo: return "a symbolic link to a FIFO";
    case Target::LinkToFolder: return "a symbolic link to a folder";
    case Target::LinkToDevice: return "a symbolic link to a device";
    }
    return "";
}

// The word a refusal of that target names it by.
QString KindWord(Target kind)
{
    switch (kind) {
    case Target::Fifo:
    case Target::LinkToFifo: return QStringLiteral("FIFO");
    case Target::Folder:
    case Target::LinkToFolder: return QStringLiteral("folder");
    case Target::Device:
    case Target::LinkToDevice: return QStringLiteral("device");
    }
    return QString();
}

// Puts the target at `path` (what a link names lies beside it under
// `aside`); a folder holds a file, to see that it stays.
void PutTarget(Target kind, const QString& path, const QString& aside)
{
    const auto fifo = [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); };
    const auto folder = [](const QString& at) {
        ASSERT_TRUE(QDir().mkpath(at));
        testsupport::WriteBytes(QDir(at).filePath(QStringLiteral("inside.txt")), "kept");
    };
    // A device node of the test's own (as /dev/null), never the system's:
    // should the writer replace it, nothing outside the test is harmed.
    const auto device = [](const QString& at) {
        ASSERT_EQ(::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0666, makedev(1, 3)), 0)
            << "no device node can be made here";
    };
    const auto link = [&](const QString& to) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(path).constData()), 0);
    };
    switch (kind) {
    case Target::Fifo: fifo(path); return;
    case Target::Folder: folder(path); return;
    case Target::Device: device(path); return;
    case Target::LinkToFifo: fifo(aside); link(aside); return;
    case Target::LinkToFolder: folder(aside); link(aside); return;
    case Target::LinkToDevice: device(aside); link(aside); return;
    }
}

// What stands at a path, as far as a save could change it: its type and
// inode, a link's target, a folder's entries.
QString StateOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("nothing");
    QString state = QStringLiteral("mode %1 inode %2 device %3").arg(st.st_mode, 0, 8).arg(st.st_ino).arg(st.st_rdev);
    if (S_ISLNK(st.st_mode)) {
        const QString to = QFileInfo(path).symLinkTarget();
        state += QStringLiteral(" -> ") + to + QStringLiteral(": ") + StateOf(to);
    }
    if (S_ISDIR(st.st_mode))
        state += QStringLiteral(" holding ") +
                 QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(',');
    return state;
}

// A writer of whole files: where it writes (a name it is given, or one it
// makes itself), and the save there, which returns what it told the
// operator or its caller.
struct Writer {
    const char* name;
    std::function<QString()> fixedTarget; // empty: the writer takes any path
    std::function<QString(const QString& path)> save;
};

// Every writer refuses a name that stands for a FIFO, a device or a folder,
// directly or through a symbolic link: it says so naming the file, writes
// nothing and leaves what is there as it was. Without the check a save puts
// a regular file in the FIFO's or the link's place (and, as root, in the
// device's), and an append waits on the FIFO for ever.
TEST_F(SpecialFiles, EveryWriterRefusesWhatIsNoRegularFileAndLeavesItAsItIs)
{
    auto& responder = ui::TestResponder::Instance();
    const auto lastBox = [] {
        const QList<ui::DialogRecord> shown = Shown();
        return shown.isEmpty() ? QString() : shown.last().prompt;
    };
    const QString settings = platform::profile::SettingsDirectory();
    const QList<Writer> writers = {
        {"a test file (File/Save)", {},
         [&](const QString& path) {
             responder.QueueMsgBoxResult(ui::vbOK);
             EXPECT_FALSE(SaveTestFile(path));
             return lastBox();
         }},
        {"a report (Save Report)", {},
         [&](const QString& path) {
             FullReportAvailable = false;
             CurrentReport->SetReportName(path);
             responder.QueueMsgBoxResult(ui::vbOK);
             EXPECT_FALSE(SaveReport());
             return lastBox();
         }},
        {"the results log beside a report", [&] { return Path("LOGGED.RPL"); },
         [&](const QString&) {
             FullReportAvailable = true;
             CurrentReport->SetReportName(Path("LOGGED.rpf"));
             responder.QueueMsgBoxResult(ui::vbOK);
             EXPECT_FALSE(SaveReport());
             EXPECT_FALSE(QFileInfo::exists(Path("LOGGED.rpf")));
             FullReportAvailable = false;
             return lastBox();
         }},
        {"a settings value", {},
         [&](const QString& path) {
             QString error;
             EXPECT_FALSE(platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM1"),
                                                         QStringLiteral("/dev/ttyS0"), path, &error));
             return error;
         }},
        {"the coils (Coils Manager, OK)", [&] { return QDir(settings).filePath(QStringLiteral("COILS.INI")); },
         [&](const QString&) {
             // The manager first says it cannot read the file, then that it
             // cannot save it.
             responder.QueueMsgBoxResult(ui::vbOK);
             responder.QueueMsgBoxResult(ui::vbOK);
             frmCoilsManager form;
             form.cmdOK->click();
             EXPECT_EQ(Shown().size(), 2);
             return lastBox();
         }},
        {"the word export (.docx)", {},
         [&](const QString& path) {
             const auto document = wordproc::Document::FromTemplate(
                 QDir(platform::profile::DataDirectory()).filePath(QStringLiteral("templates/Vantor.dotx")));
             QString error;
             EXPECT_FALSE(document->SaveAsNew(path, &error));
             // The export names the path around this reason.
             return path + QLatin1Char(' ') + error;
         }},
        {"a PDF chosen in the printer set-up", {},
         [&](const QString& path) {
             responder.QueuePrinterSetup(true, 1, false, path);
             responder.QueueMsgBoxResult(ui::vbOK);
             EXPECT_FALSE(ui::PrinterSetupDialog(nullptr, QStringLiteral("Print")));
             return lastBox();
         }},
        {"a PDF the page printer draws", {},
         [&](const QString& path) {
             platform::printer::PagePrinter printer;
             printer.SetPdfFile(path);
             QString error;
             try {
                 printer.Print(QStringLiteral("a line"));
                 printer.EndDoc();
                 ADD_FAILURE() << "printed";
             } catch (const VbError& e) {
                 EXPECT_EQ(e.Number(), 75);
                 error = e.Description();
             }
             return error;
         }},
        {"a print to a text file", {},
         [&](const QString& path) {
             QString error;
             EXPECT_FALSE(PrintTestSetupToFile(path, &error));
             return error;
         }},
    };
    for (const Writer& writer : writers) {
        for (Target kind : {Target::Fifo, Target::Folder, Target::Device, Target::LinkToFifo, Target::LinkToFolder,
                            Target::LinkToDevice}) {

            SCOPED_TRACE(std::string(writer.name) + " onto " + NameOf(kind));
            const QString path = writer.fixedTarget ? writer.fixedTarget() : Path("TARGET.OUT");
            const QString aside = Path("aside");
            // A file the writer's own name holds already steps aside.
            const std::optional<QByteArray> held =
                QFileInfo(path).isFile() ? std::optional(testsupport::ReadBytes(path)) : std::nullopt;
            if (held)
                QFile::remove(path);
            PutTarget(kind, path, aside);
            const QString before = StateOf(path);
            const QStringList entries = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            const QStringList settingsEntries =
                QDir(settings).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            responder.Clear();
            std::optional<FifoWatchdog> watchdog;
            if (kind == Target::Fifo || kind == Target::LinkToFifo)
                watchdog.emplace(kind == Target::Fifo ? path : aside);
            const QString told = writer.save(path);
            EXPECT_FALSE(watchdog && watchdog->Stop()) << "the writer waited on the FIFO";
            EXPECT_TRUE(told.contains(path)) << told.toStdString();
            EXPECT_TRUE(told.contains(KindWord(kind))) << told.toStdString();
            EXPECT_EQ(StateOf(path), before);
            // Nothing written beside it either: no temporary or partial file.
            EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
            EXPECT_EQ(QDir(settings).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      settingsEntries);
            EXPECT_EQ(responder.Pending(), 0);
            responder.Clear();
            Remove(path);
            Remove(aside);
            if (held)
                testsupport::WriteBytes(path, *held);
        }
    }
}

// A damaged file as the program meets it: a test file or report through the
// window's own loaders (a client's TestLoadFile and TestLoadReport, the
// operator's File/Open).
struct DamagedFile {
    const char* name;
    const char* fixture;    // the good file, below the tests' folder
    const char* fileName;   // the damaged copy's name
    const char* good;       // a line of the good file ...
    const char* damaged;    // ... and what it becomes
    enum class Through { TestLoadFile, FileOpen, TestLoadReport } through;
    const char* reason;     // what the message says of the damage
};

// Each count is checked against what the file holds and what the model
// holds before a single item is made: a damaged count is refused with the
// reader's message naming the key, and the loaded test or report stays.
// A log field longer than the grid takes refuses its report the same way.
TEST_F(SpecialFiles, DamagedCountsAndFieldsAreRefusedAndKeepWhatWasLoaded)
{
    using Through = DamagedFile::Through;
    const QByteArray longField(40000, 'x');
    const QList<DamagedFile> rows = {
        {"a report's TestCount of 2147483647", "reports/golden/two_tests.rpf", "COUNT.rpf", "TestCount=2",
         "TestCount=2147483647", Through::TestLoadReport, "\"TestCount\" of section [Report] holds \"2147483647\""},
        {"a report's TestCount of -1", "reports/golden/two_tests.rpf", "NEGATIVE.rpf", "TestCount=2", "TestCount=-1",
         Through::TestLoadReport, "\"TestCount\" of section [Report] holds \"-1\""},
        {"a report's HeaderCount of 40000", "reports/golden/two_tests.rpf", "HEADERS.rpf", "HeaderCount=4",
         "HeaderCount=40000", Through::TestLoadReport, "\"HeaderCount\" of section [Report] holds \"40000\""},
        {"a test's STATE_Number Of States of -1", "fixtures/TestFiles/DIPS.PLS", "STATES.PLS",
         "STATE_Number Of States=1", "STATE_Number Of States=-1", Through::TestLoadFile,
         "\"STATE_Number Of States\" of section [Test1 "},
        {"a test's Variation Count of -5, by File/Open", "fixtures/TestFiles/DIPS.PLS", "VARIATIONS.PLS",
         "Variation Count=4", "Variation Count=-5", Through::FileOpen,
         "\"Variation Count\" of section [Test1 Test Information] holds \"-5\""},
        {"a test's Variation Count of -5, by TestLoadFile", "fixtures/TestFiles/DIPS.PLS", "VARIATIONS.PLS",
         "Variation Count=4", "Variation Count=-5", Through::TestLoadFile,
         "\"Variation Count\" of section [Test1 Test Information] holds \"-5\""},
        {"a test's Variation Count beyond its sections", "fixtures/TestFiles/DIPS.PLS", "MANY.PLS",
         "Variation Count=4", "Variation Count=30000", Through::TestLoadFile,
         "\"Variation Count\" of section [Test1 Test Information] holds \"30000\""},
    };
    auto& responder = ui::TestResponder::Instance();
    for (const DamagedFile& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray bytes = reporttest::ReadAll(reporttest::Fixture(QString::fromLatin1(row.fixture)));
        ASSERT_TRUE(bytes.contains(row.good));
        bytes.replace(row.good, row.damaged);
        const QString path = Path(row.fileName);
        reporttest::WriteAll(path, bytes);
        const auto testKept = TestKept();
        const auto reportKept = ReportKept();
        responder.Clear();
        Remotecontrol client;
        switch (row.through) {
        case Through::TestLoadFile:
            responder.QueueMsgBoxResult(ui::vbOK);
            EXPECT_FALSE(client.TestLoadFile(path).toBool());
            break;
        case Through::FileOpen:
            // File/Open opens a test from the test editor's view.
            Pulse1->ShowTestEditorView();
            responder.QueueFileName(path);
            responder.QueueMsgBoxResult(ui::vbOK);
            mnuOpen_Click();
            break;
        case Through::TestLoadReport:
            responder.QueueMsgBoxResult(ui::vbOK);
            EXPECT_FALSE(client.TestLoadReport(path).toBool());
            break;
        }
        const QString notValid = row.through == Through::TestLoadReport
                                     ? path + QStringLiteral(" is not a valid Vantorfile.")
                                     : QStringLiteral("The file %1 is not a valid Vantor file").arg(path);
        ExpectOneBox(notValid, QString::fromUtf8(row.reason));
        EXPECT_EQ(responder.Pending(), 0);
        testKept();
        reportKept();
        EXPECT_EQ(reporttest::ReadAll(path), bytes);
    }
    responder.Clear();
}

// A results log with a field of 40,000 characters: the grid's field routine
// counts in 16 bits, so the log is refused before the grid changes, and its
// report with it, naming the log.
TEST_F(SpecialFiles, AResultsLogFieldTooLongForTheGridRefusesItsReport)
{
    const QString report = Path("LONG.rpf");
    FullReportAvailable = false;
    ASSERT_TRUE(WriteReportFile(report));
    ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("Logged Results"), QStringLiteral("FULL REPORT NAME"),
                                               Path("LONG."), report));
    const QByteArray log = "3\r\n10;10;10\r\nA;B;C\r\n1;" + QByteArray(40000, 'x') + ";3;\r\n";
    reporttest::WriteAll(Path("LONG.RPL"), log);
    const auto reportKept = ReportKept();
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueMsgBoxResult(ui::vbOK);
    Remotecontrol client;
    EXPECT_FALSE(client.TestLoadReport(report).toBool());
    ExpectOneBox(QStringLiteral("The results log %1 cannot be read").arg(Path("LONG.RPL")),
                 QStringLiteral("line 4 holds a field longer than 32766 characters"));
    reportKept();
    EXPECT_EQ(reporttest::ReadAll(Path("LONG.RPL")), log);

    // One character less fits: the report and its log load.
    const QByteArray fits = "3\r\n10;10;10\r\nA;B;C\r\n1;" + QByteArray(32766, 'x') + ";3;\r\n";
    reporttest::WriteAll(Path("LONG.RPL"), fits);
    responder.Clear();
    EXPECT_TRUE(client.TestLoadReport(report).toBool());
    EXPECT_TRUE(Shown().isEmpty());
    GridControl& grid = *Report::View().grdFullReport;
    ASSERT_GE(grid.Rows(), 2);
    ASSERT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.TextAt(1, 1).size(), 32766);
    EXPECT_EQ(grid.TextAt(1, 2), QStringLiteral("3"));
}

} // namespace
