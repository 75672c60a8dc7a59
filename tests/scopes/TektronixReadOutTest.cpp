/*
 * Runs the TDS 620B driver against simulated oscilloscopes and checks a whole waveform read-out:
 * the commands sent, the values and scales returned, the time limits and the progress window. The
 * fixture opens the driver on the simulator, and Capture makes the call with members that receive
 * its results. Most tests load a waveform, capture, then compare those members with the
 * simulator's record of received lines. Slot 0 of the values is empty throughout, so a waveform of
 * n points gives n + 1 entries. The last test uses a driver on the heap, because it is released
 * while its own call is still running.
 */
#include "ScopeBench.h"

#include "common/NumberText.h"
#include "tests/support/ErrorOf.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

using testsupport::ErrorOf;

class TektronixReadOut : public ScopeBench {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because Open works on the bench and the simulator it
        // prepares.
        ScopeBench::SetUp();
        Open(driver, kTektronix, tek);
    }

    // A read-out with the usual set-up arguments; the caller's stop is "500".
    QVariant Capture()
    {
        // Set again for each capture, because the driver writes its own stop value back into this
        // argument.
        stop = QStringLiteral("500");
        return driver.QuickGetWaveform(QStringLiteral("CH1"), QStringLiteral("ASCII"), QStringLiteral("1"),
                                       QStringLiteral("1"), stop, values, fX, fY, format, yOffset);
    }

    CTektronixTDS620B driver;
    QString stop;
    // The results start with values no read-out produces here, so an argument the driver fails to
    // write shows up as "old" or -1.
    QStringList values{QStringLiteral("old")};
    double fX = -1;
    double fY = -1;
    QString format = QStringLiteral("old");
    double yOffset = -1;
};

TEST_F(TektronixReadOut, ReadsTheSimulatorsWaveformWithItsPreamble)
{
    sim::SimScopeWaveform waveform = Ramp(500);
    waveform.xIncrement = 2e-7;
    waveform.yOffset = 0.25;
    tek.SetWaveform(waveform);

    const QVariant result = Capture();

    // An assertion that ends the test, because the loop below indexes up to 500 and would run past
    // a shorter list.
    ASSERT_EQ(values.size(), 501);
    EXPECT_EQ(values.at(0), QString());
    for (int i = 1; i <= 500; ++i)
        ASSERT_EQ(values.at(i), QString::number(i)) << i;
    EXPECT_DOUBLE_EQ(fY, 0.1);
    EXPECT_DOUBLE_EQ(fX, 2e-7);
    EXPECT_DOUBLE_EQ(yOffset, 0.25);
    EXPECT_EQ(format, QStringLiteral("ENCDG ASCII"));
    EXPECT_EQ(result.toString(), QString());
    // The caller's "500" is not used: the driver sends 150000 as the stop point and hands the same
    // text back.
    EXPECT_EQ(stop, QStringLiteral("150000"));
    EXPECT_EQ(tek.Setting(QStringLiteral("DAT:STOP")), QStringLiteral("150000"));
    // With automatic checks off, the error registers are read once, before the set-up lines, and
    // not again.
    EXPECT_EQ(Received(tek), (QStringList{"*ESR?", ":ALLEV?", "HEAD 1;:VERB 1;:DAT:SOU CH1", "DAT:ENC ASCII",
                                          "DAT:WID 1", "DAT:START 1", "DAT:STOP 150000", "WAVF?"}));
    // The read-out may wait longer for the waveform, but the normal read timeout must be back in
    // place afterwards.
    EXPECT_EQ(Gpib(driver.mVisa())->ReadTimeout(), 3000);
    EXPECT_EQ(ProgressWindows(), 0);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(TektronixReadOut, ErrorRegistersAreReadAfterEverySetupLineWhenChecksAreOn)
{
    driver.setAutoCheckForErrors(true);
    tek.SetWaveform(Ramp(3));
    Capture();
    // The pair is read once at the start and then after each line sent, the waveform query
    // included.
    const QStringList check{"*ESR?", ":ALLEV?"};
    QStringList expected{"*ESR?", ":ALLEV?", "HEAD 1;:VERB 1;:DAT:SOU CH1"};
    expected << check << "DAT:ENC ASCII" << check << "DAT:WID 1" << check << "DAT:START 1" << check
             << "DAT:STOP 150000" << check << "WAVF?" << check;
    EXPECT_EQ(Received(tek), expected);
}

TEST_F(TektronixReadOut, WaveformTimeoutDependsOnTheModel)
{
    struct Case {
        const char* model;
        int lateMs;
        bool read;
    };
    // The rows bracket the limit of each model: the 620B accepts a reply after 5 s but not after
    // 12 s, the 420A still accepts one after 25 s but not after 35 s.
    const Case cases[] = {{"TDS 620B", 5000, true}, {"TDS 620B", 12000, false}, {"TDS 420A", 12000, true},
                          {"TDS 420A", 25000, true}, {"TDS 420A", 35000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.lateMs));
        driver.setInstrumentname(QString::fromLatin1(c.model));
        tek.SetWaveform(Ramp(10));
        tek.SetLateReply("WAVF?", c.lateMs);
        Capture();
        // Ten points plus the empty slot 0 make 11; a capture that timed out leaves just that one
        // empty entry.
        EXPECT_EQ(values.size(), c.read ? 11 : 1);
        EXPECT_EQ(Gpib(driver.mVisa())->ReadTimeout(), 3000);
        EXPECT_EQ(ProgressWindows(), 0);
        // A late reply that was given up on must not answer the next query.
        tek.ClearOutput();
        if (!c.read) {
            EXPECT_NE(driver.VisaErrorCode(), 0);
            // The timed-out read leaves an error code in the driver, so the link is opened afresh
            // before the next row.
            Open(driver, kTektronix, tek);
        }
    }
}

TEST_F(TektronixReadOut, MoreOrFewerValuesThanTheCount)
{
    sim::SimScopeWaveform more = Ramp(8);
    more.statedCount = 5;
    tek.SetWaveform(more);
    QVariant result = Capture();
    // The stated count sets the size, not the number of values sent. With 5 stated and 8 sent,
    // slots 1 to 5 are filled and the returned text begins at the fifth value.
    EXPECT_EQ(values, (QStringList{"", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(result.toString(), QStringLiteral("5,6,7,8"));

    sim::SimScopeWaveform fewer = Ramp(3);
    fewer.statedCount = 6;
    tek.SetWaveform(fewer);
    result = Capture();
    // With 6 stated and 3 sent, the list still has 7 entries and the last three stay empty.
    EXPECT_EQ(values, (QStringList{"", "1", "2", "3", "", "", ""}));
    EXPECT_EQ(result.toString(), QString());
}

TEST_F(TektronixReadOut, CaptionsWhileCapturingAndSplitting)
{
    tek.SetWaveform(Ramp(20));
    QStringList captions;
    QTimer watcher;
    // A zero interval fires whenever events are processed, so the window can be watched from
    // inside the blocking Capture call. The timer must therefore be started before it.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<trelix32::frmProgress*>(widget)) {
                const QString text = window->lblWarmup()->text();
                // The timer fires many times under one caption, so only a change is recorded and
                // the list shows the order of the phases.
                if (captions.isEmpty() || captions.back() != text)
                    captions.append(text);
                EXPECT_TRUE(window->isVisible());
                EXPECT_FALSE(window->cmdCancel()->isVisible());
                if (text == QLatin1String("Processing the data")) {
                    // The bar runs from 1 to the point count, here 20, matching the slots being
                    // filled.
                    EXPECT_EQ(window->pgbWarmup()->maximum(), 20);
                    EXPECT_EQ(window->pgbWarmup()->minimum(), 1);
                }
            }
        }
    });
    watcher.start();
    Capture();
    watcher.stop();
    EXPECT_EQ(captions, (QStringList{"Attempting to capture waveform", "Processing the data"}));
    EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(TektronixReadOut, EmptyCaptureLeavesEmptyResultsAndNoWindow)
{
    // The simulator answers nothing, so the results must be cleared to empty and zero instead of
    // keeping the fixture's starting values.
    tek.SetSilent(true);
    const QVariant result = Capture();
    EXPECT_EQ(values, QStringList{QString()});
    EXPECT_EQ(fX, 0);
    EXPECT_EQ(fY, 0);
    EXPECT_EQ(yOffset, 0);
    EXPECT_EQ(format, QString());
    EXPECT_EQ(result.toString(), QString());
    EXPECT_EQ(ProgressWindows(), 0);
    EXPECT_FALSE(driver.InstrumentFound());
}

TEST_F(TektronixReadOut, SerialLinkFailsTheCallAndClosesTheWindow)
{
    CTektronixTDS620B serial; // the default serial transport has no Timeout method
    // The stop argument is written by the driver, so it needs a variable of its own. The call must
    // raise an error and still close the window it opened.
    EXPECT_NE(ErrorOf([&] {
                  QString s = "500";
                  serial.QuickGetWaveform("CH1", "ASCII", "1", "1", s, values, fX, fY, format, yOffset);
              }),
              0);
    EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(TektronixReadOut, FortyThousandPoints)
{
    tek.SetWaveform(Ramp(40000));
    Capture();
    ASSERT_EQ(values.size(), 40001);
    // These two slots lie on either side of the largest signed 16-bit number, where a narrow index
    // would overflow.
    EXPECT_EQ(values.at(32767), QStringLiteral("32767"));
    EXPECT_EQ(values.at(32768), QStringLiteral("32768"));
    EXPECT_EQ(values.at(40000), QStringLiteral("40000"));
}

TEST_F(TektronixReadOut, UnsafeArgumentsAreRefusedBeforeAnythingIsSent)
{
    // A semicolon or line end inside an argument would start a further command on the instrument.
    // The zero character is appended as a QChar because a plain C string would end at it.
    const QString bad[] = {"CH1;*RST", "CH1\r\n*RST", QStringLiteral("CH1") + QChar(0), "CH1\n"};
    for (const QString& text : bad) {
        for (int position = 0; position < 5; ++position) {
            // Rebuilt for each position, so exactly one of the five arguments is bad in a call.
            QString args[5] = {"CH1", "ASCII", "1", "1", "500"};
            args[position] = text;
            EXPECT_EQ(ErrorOf([&] {
                          driver.QuickGetWaveform(args[0], args[1], args[2], args[3], args[4], values, fX, fY,
                                                  format, yOffset);
                      }),
                      5);
        }
    }
    // Nothing may have reached the simulator after all the calls, so the arguments are checked
    // before the first write, the register queries included.
    EXPECT_TRUE(Received(tek).isEmpty());
    EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(TektronixReadOut, OlderLayoutSplitter)
{
    sim::SimPhilipsScope older;
    sim::SimScopeWaveform waveform = Ramp(4);
    waveform.scaleText = QStringLiteral("50.0mV/div");
    older.SetWaveform(waveform);
    QString reply = QString::fromLatin1(older.WaveformReply());
    // The splitter is called directly on a reply text, with no query sent. It consumes its
    // argument, which is why the reply is empty afterwards.
    driver.OLDProcessTheData(reply, values, fX, fY);
    EXPECT_EQ(values, (QStringList{"", "1", "2", "3", "4"}));
    EXPECT_DOUBLE_EQ(fY, 0.05);
    EXPECT_DOUBLE_EQ(fX, 2e-7);
    EXPECT_EQ(reply, QString());
    EXPECT_EQ(ProgressWindows(), 0);
}

} // namespace

namespace {

// A client may release the driver from a window event run during the
// read-out: the call then returns an empty result and closes its window.
TEST_F(ScopeBench, ReleasedDuringTheSplitReturnsEmpty)
{
    tek.SetWaveform(Ramp(50));
    // Created on the heap because the reference is given up through automation::Release during the
    // call; a local object would be destroyed a second time at the end of the scope.
    auto* driver = new CTektronixTDS620B();
    Open(*driver, kTektronix, tek);
    QTimer releaser;
    releaser.setInterval(0);
    QObject::connect(&releaser, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<trelix32::frmProgress*>(widget);
            // At a bar value of 10, slot 9 has been stored and later ones have not. The null check
            // on driver keeps the release from happening twice.
            if (window && driver && window->pgbWarmup()->value() == 10) {
                // The client's last reference goes, as its holder's deleter
                // lets it go.
                automation::Release(driver);
                driver = nullptr;
            }
        }
    });
    releaser.start();
    QString stop;
    QStringList values;
    double fX = 0, fY = 0, offset = 0;
    QString format;
    // The timer sets driver to null during the call, so the call goes through a second pointer,
    // which must not be used once the call has returned.
    CTektronixTDS620B* running = driver;
    const QVariant result = running->QuickGetWaveform("CH1", "ASCII", "1", "1", stop, values, fX, fY, format, offset);
    releaser.stop();
    EXPECT_EQ(driver, nullptr);
    EXPECT_FALSE(result.isValid());
    // The list belongs to the caller and outlives the driver: values stored before the release
    // stay, and slot 20 was never reached.
    EXPECT_EQ(values.at(9), QStringLiteral("9"));
    EXPECT_EQ(values.at(20), QString());
    EXPECT_EQ(ProgressWindows(), 0);
}

} // namespace
