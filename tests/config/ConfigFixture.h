#pragma once

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/CTavoSYSTEM.h"
#include "vantor/base/Globals.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace configtest {

// Writes a file of the settings directory whole.
inline void WriteSettingsFile(const QString& name, const QString& text)
{
    ASSERT_TRUE(platform::profile::ReplaceFileAtomically(name, text.toUtf8()));
}

inline void RemoveSettingsFile(const QString& name)
{
    QFile::remove(platform::profile::ResolvePath(name));
}

// The shipped definitions file, as the program installs it.
inline QString ShippedDefinitions()
{
    QFile file(QStringLiteral(VANTOR_TEST_FIXTURES "/../data/CONFTAVO.INI"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// A fresh configured system and empty settings for each test.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        system_ = std::make_shared<CTavoSYSTEM>();
        ConfiguredSystem = system_;
        RemoveSettingsFile(QStringLiteral("VANTOR.INI"));
        RemoveSettingsFile(QStringLiteral("CONFTAVO.INI"));
        ui::TestResponder::Instance().Clear();
    }
    void TearDown() override
    {
        ConfiguredSystem.reset();
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
    }
    const QList<ui::DialogRecord>& Shown() const { return ui::TestResponder::Instance().Shown(); }

    std::shared_ptr<CTavoSYSTEM> system_;
};

} // namespace configtest
