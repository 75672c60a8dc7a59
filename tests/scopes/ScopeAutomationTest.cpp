/*
 * Uses the oscilloscope drivers as an automation client does: objects are created by ProgID and
 * their methods called by name with a list of arguments. Call writes the in-out arguments back
 * into that list, so the tests read the results by position after the call. QuickInitialise must
 * come first, because it ties the new object to a simulator on the bus.
 */
#include "ScopeBench.h"



namespace {

class ScopeAutomation : public ScopeBench {
protected:
    void SetUp() override
    {
        ScopeBench::SetUp();
        // Sets the library path if the environment has none, which has to happen before the first
        // CreateObject.
        UseBuiltServer();
    }
};

TEST_F(ScopeAutomation, ClassesAreCreatedByProgId)
{
    for (const char* progId : {"Trelix32.CTektronixTDS620B", "Trelix32.CLeCroy", "Trelix32.CPhilips"}) {
        const auto driver = automation::CreateObject(QString::fromLatin1(progId));
        ASSERT_TRUE(driver) << progId;
        EXPECT_EQ(QString::fromLatin1(driver->metaObject()->className()),
                  QString::fromLatin1(progId).section(QLatin1Char('.'), 1));
    }
}

// A client's capture by name: the in-out arguments come back with the
// values, the scale factors and the overwritten stop point.
TEST_F(ScopeAutomation, TektronixCaptureByName)
{
    const auto driver = automation::CreateObject(QStringLiteral("Trelix32.CTektronixTDS620B"));
    ASSERT_TRUE(driver);
    tek.SetWaveform(Ramp(100));

    QVariantList open{"IEEE", QString::number(kTektronix), false, false};
    Call(driver, "QuickInitialise", open);
    QVariantList name{0};
    EXPECT_TRUE(Call(driver, "NAME", name).toString().contains(QLatin1String("TDS 620B")));

    QVariantList args{"CH1", "ASCII", "1", "1", "100", QStringList(), 0.0, 0.0, QString(), 0.0};
    const QVariant result = Call(driver, "QuickGetWaveform", args);
    EXPECT_EQ(result.toString(), QString());
    // The stop point went in as 100 and comes back as 150000, yet the capture still holds 100
    // values plus the empty element 0.
    EXPECT_EQ(args.at(4).toString(), QStringLiteral("150000"));
    const QStringList values = args.at(5).toStringList();
    ASSERT_EQ(values.size(), 101);
    EXPECT_EQ(values.at(1), QStringLiteral("1"));
    EXPECT_EQ(values.at(100), QStringLiteral("100"));
    // Ramp sets neither the sample interval nor the scale text, so both factors come from the
    // simulator's defaults.
    EXPECT_DOUBLE_EQ(args.at(6).toDouble(), 2e-7);
    EXPECT_DOUBLE_EQ(args.at(7).toDouble(), 0.1);
    EXPECT_EQ(args.at(8).toString(), QStringLiteral("ENCDG ASCII"));

    // The scale text is split in place for the client too.
    QVariantList scale{"5.0mV/div"};
    EXPECT_DOUBLE_EQ(Call(driver, "GetVoltsPerDivValue", scale).toDouble(), 0.005);
    EXPECT_EQ(scale.at(0).toString(), QStringLiteral("0mV/div"));
}

TEST_F(ScopeAutomation, PhilipsScaleFactorsAreSingles)
{
    const auto driver = automation::CreateObject(QStringLiteral("Trelix32.CPhilips"));
    ASSERT_TRUE(driver);
    sim::SimScopeWaveform waveform = Ramp(10);
    waveform.scaleText = QStringLiteral("5.0mV/div");
    philips.SetWaveform(waveform);
    QVariantList open{"IEEE", QString::number(kPhilips), false, false};
    Call(driver, "QuickInitialise", open);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    QVariantList args{"CH1", "ASCII", "1", "1", "10", QStringList(), 0.0f, 0.0f};
    Call(driver, "QuickGetWaveform", args);
    // The factors went in as floats and must keep that type; a double would fail here even with
    // the right value.
    EXPECT_EQ(args.at(7).metaType().id(), QMetaType::Float);
    EXPECT_EQ(args.at(7).toFloat(), 0.005f);
    EXPECT_EQ(args.at(5).toStringList().size(), 11);
}

} // namespace
