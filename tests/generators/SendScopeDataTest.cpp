/*
 * Checks how KyvQuil turns sampled waveforms into table codes and sends them to the generator.
 * SendScopeData derives a range of sample indexes from start, end and rate, scales each sample,
 * converts it to a four-digit hex code and packs ten codes into a MEM:DATA line behind thirteen
 * setup lines. The tests compare the complete command list, watch the progress window through a
 * timer while the call blocks, and confirm that bad arguments raise an error before anything is
 * sent.
 */
#include "GeneratorTestSupport.h"

#include "driverlib/generators/KyvQuil.h"
#include "driverlib/transport/frmProgress.h"
#include "sim/SimKyvQuil.h"
#include "tests/support/ErrorOf.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include "tests/support/LookPath.h"

using namespace gentest;

namespace {

QStringList Samples(int count, const QString& value)
{
    return QStringList(count, value);
}

// The lines the generator received, without the error queries.
QList<QByteArray> Commands(const QList<QByteArray>& received)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : received)
        if (line != ":SYST:ERR?")
            lines << line;
    return lines;
}

// Card 2, table 7 and time step 0.00001 are fixed here, so a test using this list has to pass the
// same values to SendScopeData. The volt argument brings its own leading space, as in " 10".
QList<QByteArray> SetupLines(const QByteArray& mode, const QByteArray& limitLine, const QByteArray& volt)
{
    return {":INST:NSEL 2", ":PROG:DEL:All", ":CONF:MODE:TEST " + mode, ":CONF:MODE:PULS DEF",
            ":OUTP:VOLT:LEV:IMM 0", ":OUTP:VOLT:LEV:END 0", limitLine, ":LIST:MODE SCOPE", ":PROG:EXEC", "MEM:DEL",
            "MEM:TABL:WFMID 7", "MEM:TABL:VOLT" + volt, "MEM:TABL:TIME 0.00001"};
}

// Finds the window by type among the visible top-level widgets, so a hidden window counts as
// closed and gives null.
trelix32::frmProgress* OpenProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<trelix32::frmProgress*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

} // namespace

// Codes are offset by 0x800. In format 16 the value is divided by 16: 1000 gives 62.5, which
// rounds to the even 62, hence 083E. In NORMAL it is multiplied by 409.6: 1 gives 410, hence 099A.
// A value above the range is cut in the caller's variable too, 40000 to 32758 and 6 to 4.998,
// while one below it gives 0000 and stays unchanged. The top of the range, 32767 or 5, still
// yields 1000.
TEST(ConvertToHex, WorkedValues)
{
    struct Case {
        const char* format;
        const char* value;
        const char* code;
        const char* valueAfter;
    };
    const Case cases[] = {
        {"16", "0", "0800", "0"},          {"16", "16", "0801", "16"},
        {"16", "-16", "07FF", "-16"},      {"16", "-32768", "0000", "-32768"},
        {"16", "1000", "083E", "1000"},    {"16", "32759", "0FFF", "32759"},
        {"16", "32760", "1000", "32760"},  {"16", "40000", "0FFF", "32758"},
        {"16", "32767", "1000", "32767"},  {"NORMAL", "0", "0800", "0"},
        {"NORMAL", "1", "099A", "1"},      {"Normal", "-1", "0666", "-1"},
        {"NORMAL", "-5", "0000", "-5"},    {"NORMAL", "5", "1000", "5"},
        {"NORMAL", "6", "0FFF", "4.998"},  {"NORMAL", "4.998", "0FFF", "4.998"},
        {"NORMAL16", "16", "0801", "16"},  {"16", "", "0800", ""},
        {"16", "-40000", "0000", "-40000"}, {"NORMAL", "-9", "0000", "-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.value);
        QString value = QString::fromLatin1(c.value);
        EXPECT_EQ(KyvQuil::ConvertToHex(value, QString::fromLatin1(c.format)).toString(), QString::fromLatin1(c.code));
        EXPECT_EQ(value, QString::fromLatin1(c.valueAfter));
    }
    QString value = QStringLiteral("1");
    // An unknown format gives an invalid QVariant rather than a code.
    EXPECT_FALSE(KyvQuil::ConvertToHex(value, QStringLiteral("8BIT")).isValid());
}

class ScopeData : public GpibBench<sim::SimKyvQuil> {
protected:
    sim::SimKyvQuil& generator = instrument;
};

TEST_F(ScopeData, HundredSamplesInTenLines)
{
    KyvQuil driver;
    Open(driver, false);
    QStringList captions;
    QTimer watch;
    watch.setInterval(0);
    // Runs during SendScopeData whenever the driver lets events through, and notes each new
    // caption once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* window = OpenProgressWindow()) {
            const QString caption = window->lblWarmup()->text();
            if (captions.isEmpty() || captions.last() != caption)
                captions << caption;
        }
    });
    watch.start();
    QStringList samples = Samples(100, QStringLiteral("0"));
    samples[5] = QStringLiteral("16");
    samples[99] = QStringLiteral("-16");
    // 0.00099 / 0.00001 makes 99 the last index, so all hundred samples are used. At 2 V and gain
    // 1 they are not scaled, which leaves 16 as 0801 and -16 as 07FF.
    driver.SendScopeData("2", samples, "2", "0.00001", "16", "0", "0.00099", 7, "DIPS", "25", 3.5, -1.0, 1.0);
    watch.stop();

    QList<QByteArray> expected = SetupLines("DIPS", ":SOUR:CURR:LIM 25", " 10");
    for (int line = 0; line < 10; ++line) {
        QByteArray codes;
        for (int i = 0; i < 10; ++i) {
            const int j = line * 10 + i;
            codes += j == 5 ? "0801" : j == 99 ? "07FF" : "0800";
        }
        expected << "MEM:DATA " + codes;
    }
    EXPECT_EQ(Commands(generator.Received()), expected);
    QList<int> codes(100, 0x800);
    codes[5] = 0x801;
    codes[99] = 0x7FF;
    EXPECT_EQ(generator.TableCodes(), codes);
    // Every line went through Send with error checking on.
    EXPECT_EQ(generator.Received().count(":SYST:ERR?"), 23);
    EXPECT_TRUE(driver.AutoCheckForErrors());
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), QStringLiteral("Downloading the Waveform"));
    // The captions name sample indexes: 9 closes the first line of ten and 89 the ninth. None for
    // the tenth line is seen.
    EXPECT_TRUE(captions.contains(QStringLiteral("Downloading Segment  9 of  99")));
    EXPECT_EQ(captions.last(), QStringLiteral("Downloading Segment  89 of  99"));
    EXPECT_EQ(OpenProgressWindow(), nullptr) << "the window is unloaded";
    EXPECT_TRUE(Shown().isEmpty());
}

// Each case sends one sample, and the scale shows in its code. At 3 V, 160 x 1.5 / 16 = 15 gives
// 080F. In the normal format at 0.4 V, 1 x 0.2 x 409.6 rounds to 82, or 0852. SVI-TEST switches
// the limit line to :OUTP, but a lower-case svi doesn't. An unknown format still sends the data
// line, with no code in it.
TEST_F(ScopeData, TableVoltageScaleAndLimitLines)
{
    struct Case {
        const char* what;
        QString volts;
        QString format;
        QString mode;
        QString sample;
        QByteArray volt;
        QByteArray limitLine;
        QByteArray code;
    };
    const QList<Case> cases = {
        {"2 V, 16-bit: scale 1", "2", "16", "DIPS", "160", " 10", ":SOUR:CURR:LIM 5", "080A"},
        {"3 V, 16-bit: scale 1.5", "3", "16", "DIPS", "160", " 10", ":SOUR:CURR:LIM 5", "080F"},
        {"0.1 V, 16-bit", "0.1", "16", "DIPS", "160", " .5", ":SOUR:CURR:LIM 5", "080A"},
        {"normal in any case: scale V x 0.5", "0.4", "normal", "DIPS", "1", " 10", ":SOUR:CURR:LIM 5", "0852"},
        {"SVI-TEST", "2", "16", "SVI-TEST", "0", " 10", ":OUTP:CURR:LIM 5", "0800"},
        {"svi in lower case", "2", "16", "svi", "0", " 10", ":SOUR:CURR:LIM 5", "0800"},
        {"unknown format", "2", "8BIT", "DIPS", "5", " 10", ":SOUR:CURR:LIM 5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        generator.ClearReceived();
        KyvQuil driver;
        Open(driver, false);
        // Cleared again after Open, so that the comparison starts with the first setup line.
        generator.ClearReceived();
        driver.SendScopeData("2", QStringList{c.sample}, c.volts, "0.00001", c.format, "0", "0", 7, c.mode, "5", 0, 0,
                             1.0);
        QList<QByteArray> expected = SetupLines(c.mode.toLatin1(), c.limitLine, c.volt);
        expected << "MEM:DATA " + c.code;
        EXPECT_EQ(Commands(generator.Received()), expected);
    }
}

TEST_F(ScopeData, ElevenSamplesAndTheSourceGain)
{
    KyvQuil driver;
    Open(driver, false);
    // Gain 2 halves every sample: 32 -> 16 -> 0801.
    driver.SendScopeData("2", Samples(11, QStringLiteral("32")), "2", "0.00001", "16", "0", "0.0001", 7, "DIPS", "5",
                         0, 0, 2.0);
    // Skips the thirteen setup lines. Index 10 is the last, so the eleventh sample gets a line of
    // its own.
    const QList<QByteArray> lines = Commands(generator.Received()).mid(13);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), "MEM:DATA " + QByteArray("0801").repeated(10));
    EXPECT_EQ(lines.at(1), QByteArray("MEM:DATA 0801"));
}

TEST_F(ScopeData, BadNumbersSendNothing)
{
    KyvQuil driver;
    Open(driver, true);
    const QStringList samples = Samples(10, QStringLiteral("0"));
    struct Case {
        const char* what;
        std::function<void()> call;
        int error;
    };
    // Each case breaks one rule. With ten samples, 1 / 0.1 = 10 is one past the last index and
    // -0.1 / 0.1 = -1 is one before the first; both give 9. 1 / 0.00001 = 100000 doesn't fit in 16
    // bits and gives 6 instead, so that limit is met before the sample list. A zero divisor gives
    // 11. The mode with a semicolon, which would start a second command on the line, gives 5.
    const QList<Case> cases = {
        {"zero rate", [&] { driver.SendScopeData("2", samples, "2", "0", "16", "0", "1", 7, "D", "5", 0, 0, 1); }, 11},
        {"zero gain",
         [&] { driver.SendScopeData("2", samples, "2", "0.1", "16", "0", "0.5", 7, "D", "5", 0, 0, 0); }, 11},
        {"end past the samples",
         [&] { driver.SendScopeData("2", samples, "2", "0.1", "16", "0", "1", 7, "D", "5", 0, 0, 1); }, 9},
        {"start before the samples",
         [&] { driver.SendScopeData("2", samples, "2", "0.1", "16", "-0.1", "0.5", 7, "D", "5", 0, 0, 1); }, 9},
        {"index beyond 16 bits",
         [&] { driver.SendScopeData("2", samples, "2", "0.00001", "16", "0", "1", 7, "D", "5", 0, 0, 1); }, 6},
        {"unsafe mode",
         [&] { driver.SendScopeData("2", samples, "2", "0.1", "16", "0", "0.5", 7, "D;*RST", "5", 0, 0, 1); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one driver, so traffic is counted afresh from here. A failed call must
        // also leave no progress window open.
        Mark();
        EXPECT_EQ(testsupport::ErrorOf(c.call), c.error);
        EXPECT_TRUE(Traffic().isEmpty());
        EXPECT_EQ(OpenProgressWindow(), nullptr);
    }
}

TEST_F(ScopeData, ProgressWindowLooksTidy)
{
    KyvQuil driver;
    Open(driver, false);
    QTimer grab;
    grab.setInterval(0);
    bool saved = false;
    QObject::connect(&grab, &QTimer::timeout, [&] {
        auto* window = OpenProgressWindow();
        // Waits for a segment caption, as the window first shows a general one, and tries again on
        // later ticks until a picture has been written.
        if (window && !saved && window->lblWarmup()->text().startsWith(QStringLiteral("Downloading Segment"))) {
            saved = window->grab().save(testsupport::LookPath(QStringLiteral("generators_progress.png")));
        }
    });
    grab.start();
    // Rate 1 and end 39 cover all 40 samples, which makes four data lines and gives the timer
    // several chances to grab the window.
    driver.SendScopeData("2", Samples(40, QStringLiteral("0")), "2", "1", "16", "0", "39", 7, "DIPS", "5", 0, 0, 1);
    // Only the saving is checked; the picture isn't compared with anything.
    EXPECT_TRUE(saved);
}
