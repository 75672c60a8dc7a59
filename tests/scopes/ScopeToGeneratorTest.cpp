/*
 * Carries a waveform from one instrument to another through automation: the Tektronix driver
 * captures it, and its values and scale factors become the arguments of the generator driver's
 * download. The generator simulator records what arrives, and the test compares those table lines
 * with codes that Code16 works out from the original samples. Both objects must be initialised on
 * their own bus address before the transfer.
 */
#include "ScopeBench.h"

#include "common/NumberText.h"
#include "sim/SimKyvQuil.h"


namespace {

constexpr int kGenerator = 10;

// The generator's code of a raw 16-bit sample: centred on 2048, sixteen
// levels to a code.
QString Code16(double sample)
{
    // A sample of -2000 gives -125 + 2048 = 1923, written as 0783. Halves go to the even code, so
    // 8 gives 2048 and 24 gives 2050.
    const auto code = static_cast<qint64>(numtext::RoundHalfEven(sample / 16 + 2048));
    return QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

class ScopeToGenerator : public ScopeBench {
protected:
    void SetUp() override
    {
        ScopeBench::SetUp();
        UseBuiltServer();
        generatorLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kGenerator, generator);
    }

    sim::SimKyvQuil generator;
    // Declared after the generator, so the attachment is destroyed before the simulator and before
    // the base class's bus.
    std::unique_ptr<sim::GpibAttachment> generatorLink;
};

// A client captures a waveform from the Tektronix oscilloscope and hands it
// to the newer generator's waveform download, both created by ProgID: the
// generator's waveform table receives, line by line, the codes of the
// captured values.
TEST_F(ScopeToGenerator, TektronixCaptureLoadedIntoTheGenerator)
{
    constexpr int kPoints = 500;
    sim::SimScopeWaveform waveform;
    // The samples lie between -2000 and 2000 without repeating, and neighbours are at least 37
    // levels apart, so a shifted or swapped sample changes the codes.
    for (int i = 1; i <= kPoints; ++i)
        waveform.samples.append((i * 37) % 4001 - 2000);
    waveform.xIncrement = 2e-7;
    tek.SetWaveform(waveform);

    const auto scope = automation::CreateObject(QStringLiteral("Trelix32.CTektronixTDS620B"));
    const auto quil = automation::CreateObject(QStringLiteral("Trelix32.KyvQuil"));
    ASSERT_TRUE(scope);
    ASSERT_TRUE(quil);
    QVariantList openScope{"IEEE", QString::number(kTektronix), false, false};
    Call(scope, "QuickInitialise", openScope);
    QVariantList openQuil{"IEEE", QString::number(kGenerator), false, false};
    Call(quil, "QuickInitialise", openQuil);

    QVariantList capture{"CH1", "ASCII", "2", "1", "500", QStringList(), 0.0, 0.0, QString(), 0.0};
    Call(scope, "QuickGetWaveform", capture);
    const QStringList values = capture.at(5).toStringList();
    const double fX = capture.at(6).toDouble();
    const double fY = capture.at(7).toDouble();
    ASSERT_EQ(values.size(), kPoints + 1);

    generator.ClearReceived();
    // The value list goes over with its empty element 0, and the product of fX and the point count
    // is the captured time span, 500 * 2e-7 = 1e-4.
    QVariantList download{"1", values, numtext::PlainText(fY), numtext::PlainText(fX), "16",
                          numtext::PlainText(fX), numtext::PlainText(fX * kPoints), 3, "SVI", "5",
                          capture.at(9).toDouble(), 0.0, 1.0};
    Call(quil, "SendScopeData", download);

    QStringList table;
    for (const QByteArray& line : generator.Received()) {
        if (line.startsWith("MEM:DATA "))
            table.append(QString::fromLatin1(line.mid(9)));
    }
    // Ten samples of four digits make one line, so 500 points fill 50 lines.
    ASSERT_EQ(table.size(), kPoints / 10);
    for (int line = 0; line < table.size(); ++line) {
        QString expected;
        // The index counts from 1 like the captured values: the second line covers 11 to 20, which
        // are samples 10 to 19 of the list.
        for (int i = line * 10 + 1; i <= line * 10 + 10; ++i)
            expected += Code16(waveform.samples.at(i - 1));
        EXPECT_EQ(table.at(line), expected) << "line " << line + 1;
    }
    EXPECT_EQ(ProgressWindows(), 0);
}

} // namespace
