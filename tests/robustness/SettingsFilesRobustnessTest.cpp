#include "Variants.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/acsource/ACSRC.h"
#include "platform/clock/Clock.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/profile/IniRoutines.h"
#include "platform/profile/Profile.h"
#include "platform/serial/SerialPortControl.h"
#include "platform/ui/Dialogs.h"
#include "driverlib/transport/TransportErrors.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSource.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/base/Globals.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/config/configureTavo.h"
#include "vantor/editor/GeneralParameters.h"
#include "vantor/engines/CTavo_PtoP_Engine.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/reports/OptionsSettings.h"
#include "tests/shell/ShellFixture.h"

#include <QComboBox>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <optional>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using namespace robustness;

namespace {

// Every settings and definition file is read through the profile routines,
// by section and key; some have a reader of their own on top.
struct SettingsFile {
    const char* name;
    // The file's own reader, run on the damaged file; checks what it gives.
    std::function<void()> reader;
};

using Keys = QList<std::pair<QString, QString>>;

Keys KeysOf(const QString& name)
{
    Keys keys;
    for (const QString& section : platform::profile::SectionNames(name))
        for (const QString& key : platform::profile::KeyNames(section, name))
            keys.append({section, key});
    return keys;
}

// Reads every key the shipped file has, as the program asks for them, and
// every key the damaged file has.
void ReadEveryKey(const QString& name, const Keys& shipped)
{
    for (const auto& [section, key] : shipped + KeysOf(name))
        EXPECT_LT(ReadIniString(name, section, key).size(), IniReadBufferSize);
}

// The messages a reader shows, answered with OK; each must name the file
// it is about (a run-time error number names none).
class MessagesAbout {
public:
    explicit MessagesAbout(const char* file)
        : file_(QString::fromLatin1(file))
    {
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& record) {
            ++count_;
            EXPECT_TRUE(record.prompt.contains(file_)) << record.prompt.toStdString();
        });
    }
    ~MessagesAbout()
    {
        ui::TestResponder::Instance().SetUnexpectedHandler({});
        ui::TestResponder::Instance().Clear();
    }
    int Count() const { return count_; }

private:
    QString file_;
    int count_ = 0;
};

// The systems the shipped definitions give, by key, with their test types.
const std::pair<const char*, int> kShippedSystems[] = {
    {"SOURCE_AND_AC SWITCH 3", 9}, {"AC SWITCH 3", 4}, {"SOURCE", 5}, {"DEMO", 9}};

// The number of test types a system's STANDARD_TYPES line names.
int NamedTypes(const char* key)
{
    return int(ReadIniString(DefinitionsFileName, QString::fromLatin1(key), QStringLiteral("STANDARD_TYPES"))
                   .count(QLatin1Char(','))) /
               3 +
           1;
}

// CONFTAVO.INI as the start-up loads it, for every system the shipped file
// defines: nothing escapes as a run-time error, what is refused is named,
// and every test type that stays can give the editor its general
// parameters. The shipped file loads whole and silently.
void LoadEverySystem(bool shipped)
{
    const MessagesAbout messages("CONFTAVO.INI");
    for (const auto& [key, types] : kShippedSystems) {
        SCOPED_TRACE(key);
        const auto system = std::make_shared<CTavoSYSTEM>();
        ConfiguredSystem = system;
        try {
            LoadStandardTypes(QString::fromLatin1(key));
        } catch (const VbError& e) {
            ADD_FAILURE() << "error " << e.Number() << ": " << e.Description().toStdString();
            continue;
        }
        if (shipped) {
            EXPECT_EQ(system->Count(), types);
        }
        EXPECT_LE(system->Count(), NamedTypes(key));
        for (int type = 1; type <= system->Count(); ++type) {
            CurrentTest = std::make_shared<CTestInfo>();
            try {
                LoadGeneralParameters(type);
            } catch (const VbError& e) {
                ADD_FAILURE() << system->InstrumentItem(type)->InstrumentName().toStdString() << ": error "
                              << e.Number();
            }
        }
    }
    if (shipped) {
        EXPECT_EQ(messages.Count(), 0);
    }
    ConfiguredSystem.reset();
    CurrentTest.reset();
}

// VANTOR.INI as the start-up reads its options: every option the links and
// windows ask for is there, within its 19 characters.
void LoadOptions()
{
    SetupParameters = std::make_shared<CSetupParameters>();
    LoadOptionsSettings();
    EXPECT_EQ(SetupParameters->Count(), 26);
    for (const char* name : {"AC_SWITCH_MODE", "AC_SOURCE_MODE", "ACSWITCH_INTERFACE_TYPE", "ACSOURCE_PORT"})
        EXPECT_NO_THROW(EXPECT_LE(SetupParameters->Item(QString::fromLatin1(name))->Value().size(), 19)) << name;
    for (int i = 1; i <= SetupParameters->Count(); ++i)
        EXPECT_LE(SetupParameters->Item(i)->Value().size(), 19);
    SetupParameters.reset();
}

// SOURCES.INI as the source driver reads it when it identifies the
// simulated source (model "AC SOURCE 3000", rated 3 A, single phase in the
// shipped file): a rating that is no number keeps the one it had, with a
// message naming the file.
void IdentifySource(bool shipped)
{
    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimACSource source;
    sim::GpibAttachment attachment(bus.bus(), 6, source);
    const MessagesAbout messages("SOURCES.INI");
    ACSRC driver;
    const QString ratingBefore = driver.MaxCurrent();
    driver.QuickInitialise(QStringLiteral("IEEE"), QStringLiteral("6"), true, false);
    driver.NAME(1);
    EXPECT_EQ(driver.property("Instrumentname").toString(), "AC SOURCE 3000");
    if (shipped) {
        EXPECT_EQ(driver.MaxCurrent(), "3");
        EXPECT_EQ(driver.SourceType(), "SINGLE");
        EXPECT_EQ(messages.Count(), 0);
    } else {
        EXPECT_TRUE(numtext::IsNumeric(driver.MaxCurrent()) || driver.MaxCurrent() == ratingBefore)
            << driver.MaxCurrent().toStdString();
    }
}

// TavoPtoP.INI as the phase-to-phase engine checks it before a run's first
// command, for every pair of levels and phases the shipped editor offers,
// on a three-phase source at 230 V: either every value a step reads is a
// number, or the refusal names the file. The shipped table is whole.
void CheckPhaseToPhaseTable(bool shipped)
{
    const auto states = [](const char* key) {
        return ReadIniString(DefinitionsFileName, QStringLiteral("PHASE TO PHASE"), QString::fromLatin1(key))
            .split(QLatin1Char(','))
            .mid(2);
    };
    const QStringList voltages = states("VOLTAGE_STATE");
    const QStringList phases = states("PHASE SELECTION_THREE");
    ASSERT_FALSE(voltages.isEmpty());
    ASSERT_FALSE(phases.isEmpty());
    const QString fault = CTavo_PtoP_Engine::TableFault(voltages, phases, true, 230);
    if (shipped) {
        EXPECT_EQ(fault.toStdString(), "");
        return;
    }
    if (!fault.isEmpty()) {
        EXPECT_TRUE(fault.contains(PhaseToPhaseFileName)) << fault.toStdString();
        return;
    }
    for (const QString& voltage : voltages)
        for (const QString& phase : phases)
            for (const char* key : {"VoltageA", "VoltageB", "VoltageC", "AngleA", "AngleB", "AngleC"})
                EXPECT_TRUE(numtext::IsNumeric(
                    ReadIniString(PhaseToPhaseFileName, voltage + QLatin1Char('_') + phase, QString::fromLatin1(key))))
                    << key;
}

class SettingsFileRobustness : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHome_ = qgetenv("VANTOR_HOME");
        qputenv("VANTOR_HOME", home_.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("VANTOR_HOME", previousHome_);
        CoilList.reset();
    }
    QString InHome(const QString& name) const { return QDir(home_.path()).filePath(name); }

private:
    QTemporaryDir home_;
    QByteArray previousHome_;
};

// Each file damaged in a few hundred ways: no crash, no hang, every value
// within the read buffer, the other settings files read as before and the
// damaged file left as it is.
TEST_F(SettingsFileRobustness, DamagedSettingsAndDefinitionFiles)
{
    const SettingsFile files[] = {
        {"VANTOR.INI", [] { LoadOptions(); }},
        {"CONFTAVO.INI", [] { LoadEverySystem(false); }},
        {"SOURCES.INI", [] { IdentifySource(false); }},
        {"TavoPtoP.INI", [] { CheckPhaseToPhaseTable(false); }},
        {"COILS.INI",
         [] {
             // A file that is there and cannot be read is named.
             const MessagesAbout messages("COILS.INI");
             LoadCoils();
             ASSERT_TRUE(CoilList);
             EXPECT_LE(CoilList->Count(), platform::profile::SectionNames(CoilsFileName).size());
         }},
        {"SERIAL.INI",
         [] {
             for (int port = 1; port <= 8; ++port)
                 EXPECT_FALSE(platform::serial::SerialPortControl::DevicePath(port).isEmpty());
         }},
    };
    // Every file in place (the shipped ones; the settings a bench keeps,
    // which are not shipped, from the fixture), the one under test replaced
    // by its variants.
    const QDir data(platform::profile::DataDirectory());
    for (const SettingsFile& file : files) {
        const QString name = QString::fromLatin1(file.name);
        const QString good = data.exists(name) ? data.filePath(name)
                                               : QStringLiteral(VANTOR_TEST_FIXTURES "/links/fixtures/") + name;
        ASSERT_TRUE(QFile::copy(good, InHome(name))) << file.name;
    }
    // The readers on the files as shipped.
    LoadOptions();
    LoadEverySystem(true);
    IdentifySource(true);
    CheckPhaseToPhaseTable(true);

    quint32 seed = 2704;
    for (const SettingsFile& file : files) {
        const QString name = QString::fromLatin1(file.name);
        const QString path = InHome(name);
        const QByteArray good = BytesOf(path);
        ASSERT_FALSE(good.isEmpty()) << file.name;
        const Keys shipped = KeysOf(name);
        const QString other = name == QLatin1String("VANTOR.INI") ? QStringLiteral("SERIAL.INI")
                                                                   : QStringLiteral("VANTOR.INI");
        const QStringList otherSections = platform::profile::SectionNames(other);
        int variants = 0;
        for (const Variant& variant : VariantsOf(good, seed++)) {
            SCOPED_TRACE(name.toStdString() + ": " + variant.name.toStdString());
            ++variants;
            Put(variant, path);
            ReadEveryKey(name, shipped);
            if (file.reader)
                file.reader();
            EXPECT_EQ(platform::profile::SectionNames(other), otherSections);
            EXPECT_TRUE(Unchanged(variant, path));
        }
        Put({QString(), Variant::Kind::Bytes, good}, path);
        std::cout << file.name << ": " << variants << " variants\n";
    }
}

// A port whose device path holds a NUL or another control character, or
// is no absolute path, is refused before the serial layer makes a lock file
// of its name; the refusal names the file and the key.
TEST_F(SettingsFileRobustness, APortPathThatIsNoDevicePathIsRefusedBeforeItsLockFile)
{
    const QStringList lockFolders{QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QDir::tempPath()};
    // The pseudo-terminals' locks are those of the tests running beside
    // this one: none of the paths below is one.
    const auto lockFiles = [&] {
        QStringList files;
        for (const QString& folder : lockFolders)
            files += QDir(folder).entryList({QStringLiteral("LCK..*")}, QDir::Files | QDir::Hidden | QDir::System);
        files.removeIf([](const QString& name) { return name.startsWith(QLatin1String("LCK..pts_")); });
        return files;
    };
    const QByteArray paths[] = {QByteArray("/tmp/vantor-port\0/x", 20), "/tmp/vantor\x01port", "ttyS0"};
    for (const QByteArray& path : paths) {
        SCOPED_TRACE(path.toPercentEncoding().toStdString());
        QFile file(InHome(QStringLiteral("SERIAL.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[PORTS]\nCOM1=" + path + "\n");
        file.close();
        const QStringList locksBefore = lockFiles();
        platform::serial::SerialPortControl port;
        port.SetCommPort(1);
        try {
            port.SetPortOpen(true);
            ADD_FAILURE() << "opened " << platform::serial::SerialPortControl::DevicePath(1).toStdString();
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), 8002);
            EXPECT_TRUE(e.Description().contains(QStringLiteral("COM1")) &&
                        e.Description().contains(QStringLiteral("SERIAL.INI")))
                << e.Description().toStdString();
        }
        EXPECT_FALSE(port.PortOpen());
        EXPECT_EQ(lockFiles(), locksBefore);
    }
}

// What can stand where a settings file is expected and cannot be read.
struct Unreadable {
    const char* name;
    std::function<void(const QString& path)> put;
    const char* reason; // as the message gives it
};

const Unreadable kUnreadable[] = {
    {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, "it is a folder, not a file"},
    {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
     "FIFO"},
    {"a link to a device",
     [](const QString& path) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path).constData()), 0); },
     "it is a device"},
    {"a file too large",
     [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         ASSERT_TRUE(file.resize(platform::profile::ProfileDocument::kMaxFileBytes + 1));
     },
     "it is larger than"},
};

void RemoveEntry(const QString& path)
{
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// SERIAL.INI, SOURCES.INI and COILS.INI that are there and cannot be read:
// the reader names the file and why, and takes no defaults in its place (a
// port of another device, a source model guessed, an empty coil list that
// looks like the real one).
TEST_F(SettingsFileRobustness, AnUnreadableSettingsFileIsNamedAndNotReadAsDefaults)
{
    platform::ScopedVirtualClock clock;
    for (const Unreadable& kind : kUnreadable) {
        SCOPED_TRACE(kind.name);
        {
            SCOPED_TRACE("SERIAL.INI");
            const QString path = InHome(QStringLiteral("SERIAL.INI"));
            kind.put(path);
            const MessagesAbout messages("SERIAL.INI");
            platform::serial::SerialPortControl port;
            port.SetCommPort(1);
            try {
                port.SetPortOpen(true);
                ADD_FAILURE() << "opened " << platform::serial::SerialPortControl::DevicePath(1).toStdString();
            } catch (const VbError& e) {
                EXPECT_EQ(e.Number(), 8002);
                EXPECT_TRUE(e.Description().contains(path)) << e.Description().toStdString();
                EXPECT_TRUE(e.Description().contains(QString::fromLatin1(kind.reason))) << e.Description().toStdString();
            }
            EXPECT_FALSE(port.PortOpen());
            RemoveEntry(path);
        }
        {
            SCOPED_TRACE("SOURCES.INI");
            const QString path = InHome(QStringLiteral("SOURCES.INI"));
            platform::profile::ReplaceFileAtomically(path, "[SOURCES]\r\nAC SOURCE 3000=13.5,THREE\r\n");
            gpib::ScopedSimulatedGpibBus bus;
            sim::SimACSource source;
            sim::GpibAttachment attachment(bus.bus(), 6, source);
            ACSRC driver;
            driver.QuickInitialise(QStringLiteral("IEEE"), QStringLiteral("6"), true, false);
            driver.NAME(1);
            ASSERT_EQ(driver.SourceType(), "THREE");
            ASSERT_TRUE(driver.InstrumentFound());
            RemoveEntry(path);
            kind.put(path);
            // Identified again with the file gone bad: nothing of the model
            // read before, nor any guess, is kept, and the source is not
            // used for a run.
            int shown = 0;
            {
                const MessagesAbout messages("SOURCES.INI");
                driver.NAME(1);
                shown = messages.Count();
            }
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(driver.SourceType(), "");
            EXPECT_EQ(driver.MaxCurrent(), "0");
            EXPECT_FALSE(driver.InstrumentFound());
            RemoveEntry(path);
        }
        {
            SCOPED_TRACE("COILS.INI");
            const QString path = InHome(QStringLiteral("COILS.INI"));
            kind.put(path);
            int shown = 0;
            {
                const MessagesAbout messages("COILS.INI");
                LoadCoils();
                shown = messages.Count();
            }
            EXPECT_EQ(shown, 1);
            ASSERT_TRUE(CoilList);
            EXPECT_EQ(CoilList->Count(), 0);
            RemoveEntry(path);
        }
    }
}

// The source is identified again as a model SOURCES.INI does not list:
// the rating and the phases of the model before it are not kept, the box
// names the model and the file, and the source is not used for a run.
TEST_F(SettingsFileRobustness, ASourceModelWithNoEntryKeepsNothingOfTheModelBefore)
{
    platform::ScopedVirtualClock clock;
    const QString path = InHome(QStringLiteral("SOURCES.INI"));
    platform::profile::ReplaceFileAtomically(path, "[SOURCES]\r\nAC SOURCE 3000=13.5,THREE\r\n");
    gpib::ScopedSimulatedGpibBus bus;
    sim::SimACSource source;
    sim::GpibAttachment attachment(bus.bus(), 6, source);
    ACSRC driver;
    driver.QuickInitialise(QStringLiteral("IEEE"), QStringLiteral("6"), true, false);
    driver.NAME(1);
    ASSERT_EQ(driver.SourceType(), "THREE");
    ASSERT_EQ(driver.MaxCurrent(), "13.5");
    ASSERT_TRUE(driver.InstrumentFound());

    source.SetModel(sim::SimACSource::Model{"AC SOURCE 9000", 3, 9.0, true});
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    driver.NAME(1);
    const QList<ui::DialogRecord> shown = ui::TestResponder::Instance().Shown();
    ui::TestResponder::Instance().Clear();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].prompt.contains(QStringLiteral("AC SOURCE 9000"))) << shown[0].prompt.toStdString();
    EXPECT_TRUE(shown[0].prompt.contains(QStringLiteral("SOURCES.INI"))) << shown[0].prompt.toStdString();
    EXPECT_EQ(driver.SourceType(), "");
    EXPECT_EQ(driver.MaxCurrent(), "0");
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_EQ(driver.GetMaxCurrentLimit().toDouble(), 0.0);
}

// A port whose device SERIAL.INI names and the system refuses: the message
// keeps its words for the port and adds the file, the device's path and the
// system's reason.
TEST_F(SettingsFileRobustness, ARefusedPortPathIsNamedWithItsFileInTheMessage)
{
    const QString missing = InHome(QStringLiteral("no-such-tty"));
    ASSERT_TRUE(platform::profile::WriteString(QStringLiteral("PORTS"), QStringLiteral("COM2"), missing,
                                               QStringLiteral("SERIAL.INI")));
    ui::TestResponder::Instance().Clear();
    platform::serial::SerialPortControl port;
    port.SetCommPort(2);
    EXPECT_THROW(port.SetPortOpen(true), VbError);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ErrCommunicationErrors(3, QStringLiteral("AC Switch"), QStringLiteral("2"));
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    const QString prompt = ui::TestResponder::Instance().Shown()[0].prompt;
    EXPECT_TRUE(prompt.contains(QStringLiteral("Comm Port 2 is either unsupported or invalid"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("COM2 in [PORTS] of SERIAL.INI"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(missing)) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("No such file or directory"))) << prompt.toStdString();
    ui::TestResponder::Instance().Clear();
}

// The start-up with one damaged definition or settings file in the
// settings directory (the instruments set non-live, so the demo system of
// nine test types is loaded): it goes on with what it can use, and the
// message names the file and the line.
class DamagedAtStartUp : public shelltest::MainInProcess {
protected:
    QString InHome(const QString& name) const { return QDir(home_.path()).filePath(name); }
    static QStringList Entries()
    {
        QStringList entries;
        for (int i = 0; i < Pulse1->cmbPulseList->count(); ++i)
            entries << Pulse1->cmbPulseList->itemText(i);
        return entries;
    }
};

TEST_F(DamagedAtStartUp, GoesOnWithWhatItCanUseAndNamesTheFileAndTheLine)
{
    QFile shippedFile(QDir(platform::profile::DataDirectory()).filePath(QStringLiteral("CONFTAVO.INI")));
    ASSERT_TRUE(shippedFile.open(QIODevice::ReadOnly));
    const QByteArray shipped = shippedFile.readAll();
    // The first place of a line changed: the type that comes first in the file.
    const auto replaced = [&](const char* from, const char* to) {
        const qsizetype at = shipped.indexOf(from);
        EXPECT_GE(at, 0) << from;
        return at < 0 ? shipped : QByteArray(shipped).replace(at, qstrlen(from), to);
    };
    const QStringList all{"AC VOLTAGE DIPS", "AC VOLTAGE DIPS (STANDARD STEP)", "AC VOLTAGE SHORT INTERRUPTIONS",
                          "AC VOLTAGE DIPS (PHASE TO PHASE)", "DC VOLTAGE DIPS/SHORT INTERRUPTIONS",
                          "AC VOLTAGE VARIATIONS", "DC VOLTAGE VARIATIONS", "POWER MAGNETICS CONTINUOUS",
                          "POWER MAGNETICS BURST"};
    const QStringList withoutDips = all.mid(1);
    const struct {
        const char* name;
        const char* file;
        std::optional<QByteArray> bytes; // none: a directory in the file's place
        QStringList entries;
        QStringList named; // what one message names
    } cases[] = {
        {"as shipped", "CONFTAVO.INI", shipped, all, {}},
        {"a mode index beyond 16 bits", "CONFTAVO.INI",
         replaced("VOLTAGE_MODES=VOLTAGE,Percent,1", "VOLTAGE_MODES=VOLTAGE,Percent,99999"), withoutDips,
         {"CONFTAVO.INI", "VOLTAGE_MODES", "AC VOLTAGE DIPS"}},
        {"a count of allowed values beyond 16 bits", "CONFTAVO.INI",
         replaced("DIPS1_GENERAL_PARAMETERS=UNOM,0,FREQUENCY,2",
                  "DIPS1_GENERAL_PARAMETERS=UNOM,0,FREQUENCY,2147483647"),
         withoutDips, {"CONFTAVO.INI", "DIPS1_GENERAL_PARAMETERS"}},
        {"a count of allowed values beyond its line", "CONFTAVO.INI",
         replaced("DIPS1_GENERAL_PARAMETERS=UNOM,0,FREQUENCY,2", "DIPS1_GENERAL_PARAMETERS=UNOM,0,FREQUENCY,9"),
         withoutDips, {"CONFTAVO.INI", "GENERAL_PARAMETERS_FREQUENCY", "[AC VOLTAGE DIPS]"}},
        {"a type's section renamed", "CONFTAVO.INI", replaced("[AC VOLTAGE DIPS]", "[AC VOLTAGE DIPZ]"),
         withoutDips, {"CONFTAVO.INI", "GENERAL_PARAMETERS_FREQUENCY", "[AC VOLTAGE DIPS]"}},
        {"empty", "CONFTAVO.INI", QByteArray(), {}, {"CONFTAVO.INI", "STANDARD_TYPES", "[DEMO]"}},
        {"garbage", "CONFTAVO.INI", QByteArray("\x01\xff\xfe garbage = [ \n\x80\x81\n", 18), {},
         {"CONFTAVO.INI", "STANDARD_TYPES", "[DEMO]"}},
        {"a directory", "CONFTAVO.INI", std::nullopt, {}, {"CONFTAVO.INI", "STANDARD_TYPES", "[DEMO]"}},
        {"settings a directory", "VANTOR.INI", std::nullopt, all, {"VANTOR.INI", "System_Configuration"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationLoaded = false;
        ProgramEnded = false;
        delete Pulse1.data();
        QDir(home_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home_.path()));
        // Instruments non-live (the settings' own row has the same options
        // through SERIAL.INI ports that do not exist).
        if (QString::fromLatin1(c.file) != QLatin1String("VANTOR.INI"))
            WriteSettings("[OPTIONS]\nAC_SWITCH_MODE=NON_LIVE\nAC_SOURCE_MODE=NON_LIVE\n");
        else
            ASSERT_TRUE(platform::profile::ReplaceFileAtomically(
                InHome(QStringLiteral("SERIAL.INI")),
                "[PORTS]\nCOM1=/nonexistent/vantor-port-1\nCOM2=/nonexistent/vantor-port-2\n"));
        const QString path = InHome(QString::fromLatin1(c.file));
        if (c.bytes)
            ASSERT_TRUE(platform::profile::ReplaceFileAtomically(path, *c.bytes));
        else
            ASSERT_TRUE(QDir().mkpath(path));

        QStringList messages;
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().SetUnexpectedHandler(
            [&](const ui::DialogRecord& record) { messages << record.prompt; });
        EXPECT_EQ(Main(), 0);
        FailOnUnexpectedBoxes();
        EXPECT_TRUE(ApplicationLoaded);
        ASSERT_TRUE(Pulse1);
        EXPECT_TRUE(Pulse1->isVisible());
        EXPECT_EQ(Entries(), c.entries);
        for (const QString& message : messages)
            EXPECT_FALSE(message.contains(QStringLiteral("Run-time error"))) << message.toStdString();
        if (c.named.isEmpty()) {
            EXPECT_EQ(messages, QStringList{});
        } else {
            const bool named = std::any_of(messages.cbegin(), messages.cend(), [&](const QString& message) {
                return std::all_of(c.named.cbegin(), c.named.cend(),
                                   [&](const QString& word) { return message.contains(word); });
            });
            EXPECT_TRUE(named) << messages.join(QStringLiteral("\n---\n")).toStdString();
        }
        if (QString::fromLatin1(c.file) == QLatin1String("CONFTAVO.INI") && !c.named.isEmpty()) {
            for (const QString& message : messages)
                EXPECT_TRUE(message.contains(QStringLiteral("CONFTAVO.INI"))) << message.toStdString();
        }
        if (Pulse1 && Communications)
            Pulse1->close();
        Communications.reset();
        ui::TestResponder::Instance().Clear();
    }
}

} // namespace
