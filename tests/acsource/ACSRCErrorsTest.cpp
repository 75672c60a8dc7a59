/*
 * Runs the driver against a simulated source on a GPIB bench and checks what it reports to the
 * operator, to its listeners and on the wire. Tests push entries into the source's error queue,
 * call CheckForInstrumentError and compare the message box, the StopTheTest signal and the
 * returned value. Boxes are answered from a queue in TestResponder, so a result has to be queued
 * before the call that shows the box. Opening and closing are checked through the link states
 * signalled and the raw bytes the source received.
 */
#include "AcSourceTestSupport.h"

namespace {

void OpenSource(ACSRC& driver)
{
    driver.QuickInitialise(QStringLiteral("IEEE"), QStringLiteral("6"), true, false);
}

} // namespace

TEST_F(GpibBench, SourceOpeningReportsTheGoodLinkTwice)
{
    ACSRC driver;
    QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
    OpenSource(driver);
    EXPECT_EQ(States(states), (QList<int>{1, 1}));
    EXPECT_TRUE(driver.InstrumentFound());
    EXPECT_EQ(driver.VISAInstrumentName(), QStringLiteral("GPIB0::6::INSTR"));
    EXPECT_TRUE(simSource.RawInput().isEmpty()); // opening sends no line
}

// Box and stop request are independent: code 2 gives both, 3 and 4 only the box, -113 only the
// stop. The result is separate again: -310 comes back as itself, but -360 comes back as -300, and
// -222 gives 0 with no report at all.
TEST_F(GpibBench, SourceErrorTranslationTable)
{
    struct Row {
        int code;
        QString box;     // empty: no box
        QString comment; // empty: no stop request
        int result;
    };
    const QList<Row> rows = {
        {0, "", "", 0},
        {2, "Error No 2. Current Limit fault", "AC Source Error No 2. Current Limit fault", 0},
        {3, "Error No 3. Temperature Fault", "", 0},
        {4, "Error No 4. External Sync. error", "", 0},
        {-113, "", "AC Source Error No -113. Undefined Header Error", 0},
        {-100, "", "", -100},
        {-200, "", "", -200},
        {-300, "", "", -300},
        {-310, "", "", -310},
        {-360, "", "", -300},
        {-222, "", "", 0},
    };
    ACSRC driver;
    OpenSource(driver);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // The responder is shared by all rows, so boxes shown for an earlier row would otherwise
        // be counted in this one.
        ui::TestResponder::Instance().Clear();
        if (row.code != 0)
            simSource.PushError(row.code, "x");
        if (!row.box.isEmpty())
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        QStringList comments;
        // Stays -1 unless a stop request arrives, so 0 can only mean that the stop came with no
        // box shown.
        int boxesWhenStopped = -1;
        auto connection = QObject::connect(&driver, &DriverFrame::StopTheTest, [&](const QString& comment) {
            comments.append(comment);
            boxesWhenStopped = Shown().size();
        });
        const QVariant result = driver.CheckForInstrumentError(true);
        // The lambda refers to this row's locals while the driver outlives them, so the connection
        // must end with the row.
        QObject::disconnect(connection);

        EXPECT_EQ(result.toInt(), row.result);
        if (row.box.isEmpty()) {
            EXPECT_TRUE(Shown().isEmpty());
        } else {
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_EQ(Shown().at(0).prompt, row.box);
            EXPECT_EQ(Shown().at(0).title, QStringLiteral("AC Source Error"));
            EXPECT_EQ(Shown().at(0).buttons, ui::vbCritical | ui::vbOKOnly);
        }
        if (row.comment.isEmpty()) {
            EXPECT_TRUE(comments.isEmpty());
        } else {
            EXPECT_EQ(comments, QStringList{row.comment});
            EXPECT_EQ(boxesWhenStopped, row.box.isEmpty() ? 0 : 1); // after the box was closed
        }
    }
    // Every check sent one query, with the source's line feed.
    EXPECT_EQ(simSource.RawInput(), QByteArray(":SYST:ERR?\n").repeated(rows.size()));
}

// A check takes one entry from the queue, oldest first: the first call shows the box for 3, the
// second sends the stop for -113. One queued box result therefore serves both calls.
TEST_F(GpibBench, TwoQueuedSourceErrorsNeedTwoChecks)
{
    ACSRC driver;
    OpenSource(driver);
    simSource.PushError(3, "Temperature");
    simSource.PushError(-113, "Undefined header");
    QStringList comments;
    QObject::connect(&driver, &DriverFrame::StopTheTest, [&](const QString& c) { comments.append(c); });

    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    driver.CheckForInstrumentError(true);
    EXPECT_EQ(Shown().size(), 1);
    EXPECT_TRUE(comments.isEmpty());
    driver.CheckForInstrumentError(true);
    EXPECT_EQ(Shown().size(), 1);
    EXPECT_EQ(comments, QStringList{QStringLiteral("AC Source Error No -113. Undefined Header Error")});
    EXPECT_EQ(simSource.ErrorCount(), 0);
}

TEST_F(GpibBench, SourceCheckWithoutEchoEmptiesTheEntrySilently)
{
    ACSRC driver;
    OpenSource(driver);
    simSource.PushError(2, "Current limit");
    QSignalSpy stops(&driver, &DriverFrame::StopTheTest);
    // With echo, code 2 would give a box and a stop. Without it the result is an invalid QVariant,
    // yet the entry is still taken from the queue.
    EXPECT_FALSE(driver.CheckForInstrumentError(false).isValid());
    EXPECT_TRUE(stops.isEmpty());
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(simSource.ErrorCount(), 0);
}

TEST_F(GpibBench, SourceSendIsRawAndCloseReturnsToLocal)
{
    ACSRC driver;
    OpenSource(driver);
    // Created after opening, so the two good-link reports are not among the states compared below.
    QSignalSpy states(&driver, &DriverFrame::ReflectCommsState);
    driver.Send(QStringLiteral(":VOLT 230;:OUTP 1"));
    driver.CloseComms();
    driver.CloseComms();
    // The second close tries its line on the link the first one closed.
    EXPECT_EQ(simSource.RawInput(), QByteArray(":VOLT 230;:OUTP 1\n:SYST:LOC\n"));
    EXPECT_EQ(States(states), (QList<int>{2, 2}));
    EXPECT_FALSE(driver.InstrumentFound());
    EXPECT_EQ(driver.VisaErrorCode(), 0);
}
