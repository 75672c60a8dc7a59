/*
 * Pins down the exact bytes the simulated oscilloscopes send, since tests that read from them
 * depend on that layout. Each test loads a waveform or an event into a simulator, then either asks
 * for the reply directly or feeds command text and takes the output. The LeCroy cases cover value
 * spacing and INSPECT answers, the Tektronix ones the event queue, kept settings and the newer
 * preamble, and the Philips one the older preamble.
 */
#include "sim/SimLeCroyScope.h"
#include "sim/SimPhilipsScope.h"
#include "sim/SimTektronixScope.h"

#include <gtest/gtest.h>

namespace {

TEST(SimLeCroyScope, SimpleReplyLayout)
{
    sim::SimLeCroyScope scope;
    sim::SimScopeWaveform waveform;
    waveform.samples = {1, -2, 0, 3, 4, -5, 6, 0};
    scope.SetWaveform(waveform);
    // One blank before each value, one more after a positive one; six values
    // to a line, the line end right after the sixth.
    EXPECT_EQ(scope.SimpleReply(), QByteArray("\" 1  -2 0 3  4  -5\r\n 6  0\""));
}

TEST(SimLeCroyScope, InspectRepliesAndCounts)
{
    sim::SimLeCroyScope scope;
    sim::SimScopeWaveform waveform;
    waveform.samples = {1, 2, 3};
    waveform.scaleText = QStringLiteral("2_mV/div");
    waveform.xIncrement = 5e-9;
    scope.SetWaveform(waveform);
    scope.Feed("C1:INSPECT? 'WAVE_ARRAY_COUNT'\r\nC1:INSPECT? 'FIXED_VERT_GAIN'\r\nC1:INSP? 'HORIZ_INTERVAL'\r\n");
    const QByteArray out = scope.TakeOutput(4096);
    EXPECT_TRUE(out.contains(": 3 ")) << out.constData();
    EXPECT_TRUE(out.contains(": 2_mV/div")) << out.constData();
    EXPECT_TRUE(out.contains(": 5E-09")) << out.constData();
    // Queries are counted by their text, so the other two lines of the same feed do not add to
    // this count.
    EXPECT_EQ(scope.QueryCount("C1:INSPECT? 'FIXED_VERT_GAIN'"), 1);
}

TEST(SimTektronixScope, EventQueueCodeAtCharacter17AndSetupKept)
{
    sim::SimTektronixScope scope;
    scope.PushEvent(-113, QStringLiteral("Undefined header"));
    // ENC RIB carries no header of its own and is stored under DAT, taken over from the DAT:SOU
    // before it. The first ALLEV query takes the queued event, so the second reports code 0.
    scope.Feed("HEAD 1;:VERB 1;:DAT:SOU CH2;ENC RIB\r\n:ALLEV?\r\n:ALLEV?\r\n");
    const QList<QByteArray> lines = scope.TakeOutput(4096).split('\n');
    ASSERT_GE(lines.size(), 2);
    // Offset 16 is the seventeenth character, counting from one.
    EXPECT_EQ(lines.at(0).mid(16, 4), QByteArray("-113"));
    EXPECT_EQ(lines.at(1).mid(16, 2), QByteArray("0,"));
    EXPECT_EQ(scope.Setting(QStringLiteral("DAT:SOU")), QStringLiteral("CH2"));
    EXPECT_EQ(scope.Setting(QStringLiteral("DAT:ENC")), QStringLiteral("RIB"));
}

TEST(SimTektronixScope, NewerAndOlderLayouts)
{
    sim::SimTektronixScope tek;
    sim::SimPhilipsScope philips;
    sim::SimScopeWaveform waveform;
    // Only the samples are set, so the scale, time base and offset expected below are what the
    // simulator supplies by default.
    waveform.samples = {7, 8};
    tek.SetWaveform(waveform);
    philips.SetWaveform(waveform);
    const QByteArray newer = tek.WaveformReply();
    const QByteArray older = philips.WaveformReply();
    EXPECT_TRUE(newer.startsWith(":WFMPRE:BYT_NR 1;ENCDG ASCII;"));
    EXPECT_TRUE(newer.contains(", 100.0mV/div, 10.00us/div, 2 points,"));
    EXPECT_TRUE(newer.endsWith(";YZERO 0.0E+0;:CURVE 7,8"));
    // Six fields after the X increment, then the blank-ended keyword.
    const QByteArray afterX = older.mid(older.indexOf("XINCR"));
    EXPECT_EQ(afterX.count(';'), 7);
    EXPECT_TRUE(older.endsWith(";:CURVE 7,8"));
}

} // namespace
