/*
 * Checks how notes filed under a subject are replaced in the record of a run that has ended. The
 * fixture installs its own CurrentTest and ReviseRunEntry hook, then begins and stops a run, so
 * each test starts from one known reason sentence. The tests record and revise notes, then compare
 * the outcome's reason and, where it matters, the test's comments and the revisions the hook
 * collected. The test, the hook and the outcome are shared by the whole program, so TearDown puts
 * back the first two and begins a fresh outcome.
 */
#include "vantor/base/Globals.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/model/RunOutcome.h"

#include <gtest/gtest.h>
#include <memory>
#include <utility>

// A note of the run's record on one subject (an instrument's stop lines)
// has one place: a later note on it takes that place in the reason, the
// test's comment and the run's report entry, and a revision made once a new
// run has begun changes nothing.
namespace {

class RunRecordNotes : public ::testing::Test {
protected:
    // The test object and the hook go in before EndRun, because the stop sentence is expected in
    // this test object's comments as well as in the reason.
    void SetUp() override
    {
        testBefore_ = CurrentTest;
        CurrentTest = std::make_shared<CTestInfo>();
        CurrentTest->SetCOMMENTS(QStringLiteral("The operator's comment."));
        hookBefore_ = EngineWindowHooks().ReviseRunEntry;
        EngineWindowHooks().ReviseRunEntry = [this](const QString& before, const QString& now) {
            entryRevisions_ << before + QStringLiteral(" -> ") + now;
        };
        BeginRunOutcome();
        EndRun(RunEnding::Stopped, QStringLiteral("Stopped after step 1 of 2 by the operator."));
    }
    void TearDown() override
    {
        // The installed lambda captures this fixture, so it has to be gone before the fixture is
        // destroyed.
        EngineWindowHooks().ReviseRunEntry = std::move(hookBefore_);
        BeginRunOutcome();
        CurrentTest = testBefore_;
    }

    // One text per hook call, in the form "old note -> new note".
    QStringList entryRevisions_;

private:
    std::shared_ptr<CTestInfo> testBefore_;
    std::function<void(const QString&, const QString&)> hookBefore_;
};

TEST_F(RunRecordNotes, ARevisedNoteTakesThePlaceOfTheOneBeforeWhereverTheRecordSaysIt)
{
    RecordRunNote(QStringLiteral("Stop lines of the AC switch"), QStringLiteral("Switch: :ABORT not confirmed."));
    // This later note shows that a revision keeps its position: the revised text must still stand
    // before it, not move to the end.
    AddToRunRecord(QStringLiteral("A note after it."));
    ReviseRunNote(QStringLiteral("Stop lines of the AC switch"),
                  QStringLiteral("Switch: :ABORT confirmed once sent again."));

    EXPECT_EQ(CurrentRunOutcome().reason,
              QStringLiteral("Stopped after step 1 of 2 by the operator. Switch: :ABORT confirmed once sent again. "
                             "A note after it."));
    // The same notes are joined by line breaks here, but by single spaces in the reason.
    EXPECT_EQ(CurrentTest->COMMENTS(),
              QStringLiteral("The operator's comment.\r\nStopped after step 1 of 2 by the operator.\r\n"
                             "Switch: :ABORT confirmed once sent again.\r\nA note after it."));
    // Exactly one entry is expected: neither the first recording nor the plain note reaches the
    // hook, only the replacement.
    EXPECT_EQ(entryRevisions_,
              QStringList{QStringLiteral("Switch: :ABORT not confirmed. -> Switch: :ABORT confirmed once sent again.")});
}

TEST_F(RunRecordNotes, ANoteRecordedAgainIsSaidOnce)
{
    RecordRunNote(QStringLiteral("Stop lines of the AC source"), QStringLiteral("Source: :OUTP 0 not confirmed."));
    // Recording under a subject already in use replaces its text, so the first wording must vanish
    // from the reason.
    RecordRunNote(QStringLiteral("Stop lines of the AC source"),
                  QStringLiteral("Source: ABORT not confirmed, :OUTP 0 not confirmed."));

    EXPECT_EQ(CurrentRunOutcome().reason,
              QStringLiteral("Stopped after step 1 of 2 by the operator. Source: ABORT not confirmed, :OUTP 0 not "
                             "confirmed."));
}

TEST_F(RunRecordNotes, ARevisionAddsNothingNorChangesTheRecordOfANewRun)
{
    // Nothing has been recorded on this subject yet, so there is no text to replace and the
    // revision must not add one.
    ReviseRunNote(QStringLiteral("Stop lines of the AC switch"), QStringLiteral("Switch: :ABORT confirmed."));
    EXPECT_EQ(CurrentRunOutcome().reason, QStringLiteral("Stopped after step 1 of 2 by the operator."));

    RecordRunNote(QStringLiteral("Stop lines of the AC switch"), QStringLiteral("Switch: :ABORT not confirmed."));
    BeginRunOutcome();
    // The new run's reason is worded exactly like the old run's note. A revision that merely
    // searched for the old text would change it, so this shows that the subject was forgotten when
    // the new run began.
    EndRun(RunEnding::Stopped, QStringLiteral("Switch: :ABORT not confirmed."));
    ReviseRunNote(QStringLiteral("Stop lines of the AC switch"),
                  QStringLiteral("Switch: :ABORT confirmed once sent again."));

    EXPECT_EQ(CurrentRunOutcome().reason, QStringLiteral("Switch: :ABORT not confirmed."));
    EXPECT_TRUE(entryRevisions_.isEmpty()) << entryRevisions_.join('|').toStdString();
}

} // namespace
