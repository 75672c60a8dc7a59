#include "tests/links/CountingDriver.h"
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
        {"a close-down",
         [](LinkLedger& ledger) { ledger.Note(LinkLedger::Event::ClosedDown); },
         {"reopened", "closed down"}},
        {"a close-down, then the stop lines of a stop after it",
         [](LinkLedger& ledger) {
             ledger.Note(LinkLedger::Event::ClosedDown);
             ledger.Note(LinkLedger::Event::SilentInTheRun);
         },
         {"reopened", "closed down", "silent"}},
        {"a close-down, then the link opened again for the stop lines of a stop after it",
         [](LinkLedger& ledger) {
             ledger.Note(LinkLedger::Event::ClosedDown);
             ledger.Note(LinkLedger::Event::ReopenedForTheRun);
         },
         {"reopened", "closed down"}},
        {"a run the instrument went silent in, its link then opened again, then a close-down",
         [](LinkLedger& ledger) {
             ledger.Note(LinkLedger::Event::SilentInTheRun);
             ledger.Note(LinkLedger::Event::ReopenedForTheRun);
             ledger.Note(LinkLedger::Event::ClosedDown);
         },
         {"reopened", "closed down", "silent"}},
        {"a close-down, then a new run",
         [](LinkLedger& ledger) {
             ledger.Note(LinkLedger::Event::ClosedDown);
             ledger.Note(LinkLedger::Event::RunBegins);
         },
         {}},
        {"a run the instrument went silent in, its link reopened, then a new run",
         [](LinkLedger& ledger) {
             ledger.Note(LinkLedger::Event::ReopenedForTheRun);
             ledger.Note(LinkLedger::Event::SilentInTheRun);
             ledger.Note(LinkLedger::Event::RunBegins);
         },
         {}},
        {"a link lost in a run, then a new run",
         [](LinkLedger& ledger) {
             ledger.Note(LinkLedger::Event::LostInTheRun);
             ledger.Note(LinkLedger::Event::RunBegins);
         },
         {"lost"}},
        {"a link lost in a run, then opened again",
         [](LinkLedger& ledger) {
             ledger.Note(LinkLedger::Event::LostInTheRun);
             ledger.Note(LinkLedger::Event::LinkOpened);
         },
         {}},
        {"a stop line owed, then a new run",
         [](LinkLedger& ledger) {
             ledger.Owe(QStringLiteral("Off"), {1, 0});
             ledger.Note(LinkLedger::Event::SilentInTheRun);
             ledger.Note(LinkLedger::Event::RunBegins);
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
    ledger.Note(LinkLedger::Event::StopLineSent);
    EXPECT_TRUE(ledger.StopLinesSent());
    EXPECT_TRUE(ledger.SilentInTheStop());
    ledger.Note(LinkLedger::Event::StopEnds);
    EXPECT_FALSE(ledger.StopLinesSent());
    EXPECT_FALSE(ledger.SilentInTheStop());
    EXPECT_TRUE(ledger.Owes());

    ledger.TakeOwed();
    ledger.Note(LinkLedger::Event::StopLineSent);
    EXPECT_FALSE(ledger.SilentInTheStop());
}

// A pending line is confirmed only by an answer that proves it: one to a
// query sent after it, with nothing lost on the link from the line's first
// send to that answer. A line written while the instrument was losing what
// it was sent stays unconfirmed whatever it answers after its return, and
// is owed once an answer was due.
TEST(LinkLedgerTest, OnlyAnAnswerWithNothingLostSinceTheLineConfirmsIt)
{
    const struct {
        const char* what;
        int sentBefore; // the driver's count before the member sent its lines
        int sentAfter;
        int answered;   // the last line answered on its first send
        int provesFrom; // the first line that answer proves
        bool confirmed;
    } cases[] = {
        {"answered after the line, nothing lost", 4, 6, 6, 1, true},
        {"answered after the line, a loss before the line", 4, 6, 7, 3, true},
        {"answered after the line, a loss from its first line on", 4, 6, 7, 5, true},
        {"answered after a loss between the line and the answer", 4, 6, 8, 7, false},
        {"answered after a loss inside the member's lines", 4, 6, 6, 6, false},
        {"the last answer came before the line", 4, 6, 4, 1, false},
    };
    for (const auto& c : cases) {
        CountingDriver driver;
        LinkLedger ledger(QStringLiteral("AC source"));
        driver.linesSent = c.sentAfter;
        ledger.Sent(&driver, c.sentBefore, QStringLiteral("StopTest"), {1});
        driver.linesSent = qMax(c.sentAfter, c.answered);
        driver.lastLineAnswered = c.answered;
        driver.answerConfirmsFrom = c.provesFrom;
        ledger.Judge(&driver, LinkLedger::Unproven::Owed);
        EXPECT_FALSE(ledger.HasPending()) << c.what;
        EXPECT_EQ(ledger.Owes(), !c.confirmed) << c.what;
        EXPECT_EQ(ledger.OwedText(), c.confirmed ? QString() : QStringLiteral("StopTest(1)")) << c.what;
    }
}

TEST(LinkLedgerTest, AnOwedLineReadsAsTheValuesItWasSentWith)
{
    CountingDriver driver;
    LinkLedger ledger(QStringLiteral("AC source"));
    driver.linesSent = 2;
    ledger.Sent(&driver, 0, QStringLiteral("SetCurrentProtectionDelay"), {0.1f});
    ledger.Sent(&driver, 1, QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("ON")});
    ledger.Judge(&driver, LinkLedger::Unproven::Owed);
    EXPECT_EQ(ledger.OwedText(), QStringLiteral("SetCurrentProtectionDelay(0.1), SetCurrentProtectionState(ON)"));
}

// A line left unconfirmed again (a second stop's lines written into the
// same silent link, a payment the instrument did not answer) is owed once,
// where it was first owed; the payment sends each line once.
TEST(LinkLedgerTest, AnInstrumentOwesEachLineOnceInTheOrderFirstOwed)
{
    const auto sendUnanswered = [](CountingDriver& driver, LinkLedger& ledger, const QString& member,
                                   const QVariantList& args) {
        const int before = driver.linesSent;
        driver.linesSent += 2;
        ledger.Sent(&driver, before, member, args);
    };
    CountingDriver driver;
    LinkLedger ledger(QStringLiteral("AC source"));
    // The run's own error stop, unanswered.
    sendUnanswered(driver, ledger, QStringLiteral("Voltage"), {1, 1, 0});
    sendUnanswered(driver, ledger, QStringLiteral("Off"), {1, 1});
    ledger.Judge(&driver, LinkLedger::Unproven::Owed);
    ledger.Owe(QStringLiteral("SetCurrentProtectionDelay"), {0.1f});
    ledger.Owe(QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("OFF")});
    // The close's stop, its lines written into the same silent link.
    sendUnanswered(driver, ledger, QStringLiteral("Voltage"), {1, 1, 0});
    sendUnanswered(driver, ledger, QStringLiteral("Off"), {1, 1});
    ledger.Judge(&driver, LinkLedger::Unproven::Owed);
    ledger.Owe(QStringLiteral("SetCurrentProtectionDelay"), {0.1f});
    ledger.Owe(QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("OFF")});
    const QString once = QStringLiteral(
        "Voltage(1, 1, 0), Off(1, 1), SetCurrentProtectionDelay(0.1), SetCurrentProtectionState(OFF)");
    EXPECT_EQ(ledger.OwedText(), once);

    // A payment whose second line goes unanswered owes it again, once, and
    // the lines it has not sent yet stay after it.
    const int payment = ledger.BeginPayment();
    QStringList paid;
    while (const std::optional<LinkLedger::Line> line = ledger.NextToPay(payment)) {
        paid << line->member;
        sendUnanswered(driver, ledger, line->member, line->args);
        if (line->member != QLatin1String("Off")) {
            driver.lastLineAnswered = driver.linesSent;
            ledger.Judge(&driver, LinkLedger::Unproven::Pending);
        } else {
            ledger.Judge(&driver, LinkLedger::Unproven::Owed);
            ledger.Owe(QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("OFF")});
            EXPECT_EQ(ledger.OwedText(),
                      QStringLiteral("Off(1, 1), SetCurrentProtectionDelay(0.1), SetCurrentProtectionState(OFF)"));
        }
    }
    EXPECT_EQ(paid, QStringList({"Voltage", "Off", "SetCurrentProtectionDelay", "SetCurrentProtectionState"}));
    EXPECT_EQ(ledger.OwedText(), QStringLiteral("Off(1, 1)"));
}

// A setting owed with one value, then another, then the first again ends
// on the value owed last.
TEST(LinkLedgerTest, ASettingOwedAgainAfterAnotherValueOfItEndsOnTheValueOwedLast)
{
    LinkLedger ledger(QStringLiteral("AC source"));
    ledger.Owe(QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("OFF")});
    ledger.Owe(QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("ON")});
    ledger.Owe(QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("OFF")});
    ledger.Owe(QStringLiteral("SetCurrentProtectionState"), {QStringLiteral("OFF")});
    EXPECT_EQ(ledger.OwedText(), QStringLiteral("SetCurrentProtectionState(OFF), SetCurrentProtectionState(ON), "
                                                "SetCurrentProtectionState(OFF)"));
}
