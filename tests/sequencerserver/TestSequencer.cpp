/*
 * Implements a list control that stands in for the sequencer and can be created by class name.
 * Incoming calls go through Record, which logs them as text and raises an error on request; play,
 * edit and stop skip the log and only emit signals.
 */
#include "TestSequencer.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"

#include <QByteArray>

TestSequencer::TestSequencer()
{
    addItem(QStringLiteral("(empty sequence)"));
}

void TestSequencer::Record(const QString& call)
{
    // Logged before the throw, so a test still sees the call that failed.
    calls_.append(call);
    if (failCalls_)
        throw VbError(440, QStringLiteral("Automation error"));
}

void TestSequencer::NewSequence()
{
    Record(QStringLiteral("NewSequence()"));
}

void TestSequencer::OpenSequence(const QString& fileName)
{
    Record(QStringLiteral("OpenSequence(%1)").arg(fileName));
}

void TestSequencer::OpenSequence(const QString& fileName, bool add)
{
    Record(QStringLiteral("OpenSequence(%1,%2)").arg(fileName, add ? QStringLiteral("true") : QStringLiteral("false")));
}

void TestSequencer::SaveSequence(const QString& fileName)
{
    Record(QStringLiteral("SaveSequence(%1)").arg(fileName));
}

void TestSequencer::ArrangeSequencer()
{
    Record(QStringLiteral("ArrangeSequencer() %1x%2").arg(width()).arg(height()));
}

bool TestSequencer::SequencerReportFlag()
{
    // Reading the flag is logged like a call and can fail like one.
    Record(QStringLiteral("SequencerReportFlag"));
    return flag_;
}

void TestSequencer::PlayFile(const QString& fileName)
{
    // Added before the signal, so the entry number includes it: the first file played after
    // construction is entry 2, behind the placeholder item.
    addItem(fileName);
    emit RunTestFile(fileName, count());
}

void TestSequencer::EditFile(const QString& fileName)
{
    emit EditTestFile(fileName, count());
}

void TestSequencer::RequestStop()
{
    emit StopTestRequest();
}

AUTOMATION_SERVER_EXPORT QObject* AutomationCreateObject(const char* className)
{
    if (QByteArray(className).compare("TestSequencer", Qt::CaseInsensitive) == 0)
        return new TestSequencer;
    // An unknown class name gives null, not an error.
    return nullptr;
}
