#include "Variants.h"

#include "platform/profile/IniRoutines.h"
#include "platform/profile/Profile.h"
#include "platform/serial/SerialPortControl.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/base/Globals.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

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
        {"VANTOR.INI", {}},
        {"CONFTAVO.INI", {}},
        {"SOURCES.INI", {}},
        {"TavoPtoP.INI", {}},
        {"COILS.INI",
         [] {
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

} // namespace
