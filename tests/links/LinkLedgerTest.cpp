#include "vantor/links/LinkLedger.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the ledger keeps of the link's run, as the stop lines and the
// close-down ask it.
QStringList RunState(const LinkLedger& ledger)
{
    QStringList state;
    if (ledger.ReopenedForTheRun())
        state << QStringLiteral("reopened");
    if (ledger.ClosedDown())
        state << QStringLiteral("closed down");
    if (ledger.SilentInTheRun())
        state << QStringLiteral("silent");
    if (ledger.LostInTheRun())
        state << QStringLiteral("lost");
    if (ledger.Owes())
        state << QStringLiteral("owes ") + ledger.OwedText();
    return state;
}

struct RunStateCase {
    const char* what;
    std::function<void(LinkLedger&)> steps;
    QStringList expected;
};

} // namespace

TEST(LinkLedgerTest, ARunBeginningClearsWhatTheLastRunDidButNotTheLostLinkNorTheOwedLines)
{
    const RunStateCase cases[] = {
        {"a close-down", [](LinkLedger& ledger) { ledger.NoteClosedDown(); }, {"reopened", "closed down"}},
        {"a close-down, then the stop lines of a stop after it",
         [](LinkLedger& ledger) {
             ledger.NoteClosedDown();
             ledger.NoteSilentInTheRun();
         },
         {"reopened", "closed down", "silent"}},
        {"a close-down, then a new run",
         [](LinkLedger& ledger) {
             ledger.NoteClosedDown();
             ledger.RunBegins();
         },
         {}},
        {"a run the instrument went silent in, its link reopened, then a new run",
         [](LinkLedger& ledger) {
             ledger.NoteReopenedForTheRun();
             ledger.NoteSilentInTheRun();
             ledger.RunBegins();
         },
         {}},
        {"a link lost in a run, then a new run",
         [](LinkLedger& ledger) {
             ledger.NoteLostInTheRun();
             ledger.RunBegins();
         },
         {"lost"}},
        {"a link lost in a run, then opened again",
         [](LinkLedger& ledger) {
             ledger.NoteLostInTheRun();
             ledger.NoteLinkOpened();
         },
         {}},
        {"a stop line owed, then a new run",
         [](LinkLedger& ledger) {
             ledger.Owe(QStringLiteral("Off"), {1, 0});
             ledger.NoteSilentInTheRun();
             ledger.RunBegins();
         },
         {"owes Off(1, 0)"}},
    };
    for (const RunStateCase& test : cases) {
        LinkLedger ledger(QStringLiteral("AC source"));
        test.steps(ledger);
        EXPECT_EQ(RunState(ledger), test.expected) << test.what;
    }
}

// Once a line of the stop under way went to the link, what the link owes
// was left unanswered in this stop; before that, what it owes is an earlier
// stop's, and the stop pays it first.
TEST(LinkLedgerTest, TheStopIsSilentOnlyOnceItSentALineAndTheLinkOwes)
{
    LinkLedger ledger(QStringLiteral("AC switch"));
    ledger.Owe(QStringLiteral("SetOutputConds"), {1, QStringLiteral("ACSOURCE")});
    EXPECT_FALSE(ledger.SilentInTheStop());
    ledger.NoteStopLineSent();
    EXPECT_TRUE(ledger.StopLinesSent());
    EXPECT_TRUE(ledger.SilentInTheStop());
    ledger.StopEnds();
    EXPECT_FALSE(ledger.StopLinesSent());
    EXPECT_FALSE(ledger.SilentInTheStop());
    EXPECT_TRUE(ledger.Owes());

    ledger.TakeOwed();
    ledger.NoteStopLineSent();
    EXPECT_FALSE(ledger.SilentInTheStop());
}
