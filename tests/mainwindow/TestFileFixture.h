#pragma once

#include "../editorbuilder/EditorBuilderFixture.h"
#include "LinkedSourceStandIn.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/TestFiles.h"
#include "tests/support/RunPhases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testfiletest {

inline QString FixturePath(const QString& name)
{
    return QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/TestFiles/") + name;
}

// The editor's test definitions loaded, the window in its test-editor view
// with a dips test, no link open, and a folder of its own for the files.
class FileTest : public editortest::BuiltEditorTest {
protected:
    void SetUp() override
    {
        // Loading the system selects the first test type, whose New must
        // not find a test left changed by an earlier test.
        MarkRunStopped();
        TestChanged = false;
        CommandLine.clear();
        RemoteControlActive = false;
        CommunicationsOpen = false;
        SavePromptCancelled = false;
        SelectedTypeEntry = 0;
        MainsFrequency = 50;
        BuiltEditorTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        links_ = std::make_shared<CCommunications>();
        source_ = std::make_shared<mainwindowtest::SourceStandIn>();
        links_->setmACSource(source_);
        Communications = links_;
        Pulse1->ShowTestEditorView();
        Build(QStringLiteral("AC VOLTAGE DIPS"));
        TestChanged = false;
    }
    void TearDown() override
    {
        Communications.reset();
        CommunicationsOpen = false;
        TestChanged = false;
        MarkRunStopped();
        CommandLine.clear();
        RemoteControlActive = false;
        Pulse1->setEnabled(true);
        Pulse1->ShowTestEditorView();
        BuiltEditorTest::TearDown();
    }
    // A copy of a fixture in the test's folder, under the same name.
    QString Copy(const QString& fixture, const QString& as = QString())
    {
        const QString target = dir_.filePath(as.isEmpty() ? fixture : as);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(FixturePath(fixture), target)) << fixture.toStdString();
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    static QList<ui::DialogRecord> Shown() { return ui::TestResponder::Instance().Shown(); }
    static void Answer(int result) { ui::TestResponder::Instance().QueueMsgBoxResult(result); }
    static void Choose(const QString& path) { ui::TestResponder::Instance().QueueFileName(path); }

    QTemporaryDir dir_;
    std::shared_ptr<CCommunications> links_;
    std::shared_ptr<mainwindowtest::SourceStandIn> source_;
};

} // namespace testfiletest
