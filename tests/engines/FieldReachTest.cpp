#include "EngineTestSupport.h"

#include "common/NumberText.h"
#include "platform/profile/Profile.h"
#include "vantor/base/Globals.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/model/FieldReach.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using enginetest::SettingsPath;

QString Shipped(const char* name) { return QStringLiteral(VANTOR_TEST_FIXTURES "/../data/") + QLatin1String(name); }

// The shipped coils and AC sources: the field strength each coil reaches
// with each source (the source's rating in kVA over 135 V, whole amperes,
// times the coil factor, rounded down, and no more than the coil's own
// maximum, rounded half to even), continuous and burst.
struct Reach {
    const char* coil;
    const char* source;
    int continuous;
    int burst;
};
const Reach kShipped[] = {
    {"Square coil 1 m x 1 m", "KYVULVI-45", 28, 28},
    {"Square coil 1 m x 1 m", "KYVULVI-135", 87, 87},
    {"Square coil 1 m x 1 m", "AC SOURCE 3000", 19, 19},
    {"Rectangular coil 1 m x 2.6 m", "KYVULVI-45", 21, 21},
    {"Rectangular coil 1 m x 2.6 m", "KYVULVI-135", 66, 66},
    {"Rectangular coil 1 m x 2.6 m", "AC SOURCE 3000", 14, 14},
    {"Helmholtz pair 0.6 m", "KYVULVI-45", 300, 940},
    {"Helmholtz pair 0.6 m", "KYVULVI-135", 300, 1000},
    {"Helmholtz pair 0.6 m", "AC SOURCE 3000", 300, 627},
};

class FieldReachTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(SettingsPath(QStringLiteral("COILS.INI")));
        ASSERT_TRUE(QFile::copy(Shipped("COILS.INI"), SettingsPath(QStringLiteral("COILS.INI"))));
        LoadCoils();
        ASSERT_TRUE(CoilList);
        ASSERT_EQ(CoilList->Count(), 3);
        ASSERT_TRUE(sources.Load(Shipped("SOURCES.INI")));
    }
    void TearDown() override
    {
        CoilList.reset();
        QFile::remove(SettingsPath(QStringLiteral("COILS.INI")));
    }
    std::shared_ptr<CCoil> Coil(const QString& name) const
    {
        for (int k = 1; k <= CoilList->Count(); ++k)
            if (CoilList->Item(k)->CoilName() == name)
                return CoilList->Item(k);
        return nullptr;
    }
    // The source's MaxCurrent as the driver holds it: its rating.
    double Rating(const QString& model) const
    {
        return numtext::ToDouble(sources.Value(QStringLiteral("SOURCES"), model).section(QLatin1Char(','), 0, 0));
    }
    // A test of the coil (its own copy, as a loaded file holds it) whose
    // FIELD is a static `value`, or a ramp up to `final`.
    static std::shared_ptr<CTestInfo> TestOf(const CCoil& coil, const QString& value, const QString& final = QString())
    {
        auto test = std::make_shared<CTestInfo>();
        test->Flush();
        const bool ramp = !final.isEmpty();
        test->AddMultiParam("FIELD", "NUMERIC", "FIELD", ramp ? 1 : 0, "1", "100000", value, ramp ? final : value, "1",
                           "", value, "A/m");
        test->SpecialObject = std::make_shared<CCoil>(coil);
        return test;
    }

    platform::profile::ProfileDocument sources;
};

// Each shipped coil with each shipped source: the value at the limit is in
// reach; one above it, as the initial value or as a ramp's final value, is
// named with its key, the value and the limit.
TEST_F(FieldReachTest, ValuesBeyondEachShippedCoilAndSourceAreNamed)
{
    for (const Reach& r : kShipped) {
        const auto coil = Coil(QString::fromLatin1(r.coil));
        ASSERT_TRUE(coil) << r.coil;
        const double rating = Rating(QString::fromLatin1(r.source));
        ASSERT_GT(rating, 0) << r.source;
        for (const bool continuous : {true, false}) {
            const int limit = continuous ? r.continuous : r.burst;
            const std::string where = std::string(r.coil) + " / " + r.source + (continuous ? " continuous" : " burst");
            EXPECT_EQ(FieldLimit(*coil, coil->CoilFactor(), continuous, rating), limit) << where;
            const QString at = QString::number(limit);
            const QString above = QString::number(limit + 1);
            EXPECT_EQ(FieldBeyondReach(*TestOf(*coil, at), continuous, rating), QString()) << where;
            EXPECT_EQ(FieldBeyondReach(*TestOf(*coil, "1", at), continuous, rating), QString()) << where;
            const struct {
                std::shared_ptr<CTestInfo> test;
                const char* key;
            } beyond[] = {
                {TestOf(*coil, above), "Initial"},
                {TestOf(*coil, "1", above), "Final"},
            };
            for (const auto& b : beyond) {
                const QString text = FieldBeyondReach(*b.test, continuous, rating);
                EXPECT_EQ(text, QStringLiteral("FIELD %1=%2 A/m is above %3 A/m, the most the coil \"%4\" reaches "
                                               "with this AC source.")
                                    .arg(QLatin1String(b.key), above, at, QString::fromLatin1(r.coil)))
                    << where;
            }
        }
    }
    // The 30 A/m that ran as 1 A/m on the square coil and the 3 kVA source.
    const auto square = Coil("Square coil 1 m x 1 m");
    EXPECT_TRUE(FieldBeyondReach(*TestOf(*square, "30"), true, Rating("AC SOURCE 3000"))
                    .startsWith("FIELD Initial=30 A/m is above 19 A/m"));
    // Without a source known the coil's own maximum is the limit; a static
    // test's unused final value is no value of the run.
    EXPECT_EQ(FieldBeyondReach(*TestOf(*square, "100"), true, std::nullopt), QString());
    EXPECT_FALSE(FieldBeyondReach(*TestOf(*square, "101"), true, std::nullopt).isEmpty());
    const auto unusedFinal = TestOf(*square, "10");
    unusedFinal->Item("FIELD")->Item(1)->SetFinalValue("500");
    EXPECT_EQ(FieldBeyondReach(*unusedFinal, true, Rating("AC SOURCE 3000")), QString());
}

// The current and the voltage behind each shipped coil's reach with each
// shipped source: the field at the limit asks for no more current than the
// source gives on its lowest range (the rating over 135 V, whole amperes, as
// the run finds its range), and the coil's voltage at that current (its
// estimated impedance) is within that range; where the source's current is
// what limits, the next whole field strength asks for more. So no field the
// editor lets through finds no range in the run.
TEST_F(FieldReachTest, TheCurrentAndVoltageAtEachShippedReachAreWithinTheSource)
{
    for (const Reach& r : kShipped) {
        const auto coil = Coil(QString::fromLatin1(r.coil));
        ASSERT_TRUE(coil) << r.coil;
        const double factor = numtext::ToDouble(coil->CoilFactor());
        const double impedance = numtext::ToDouble(coil->EstimatedImpedance());
        const double capacity = std::floor(Rating(QString::fromLatin1(r.source)) * 1000 / 135);
        for (const bool continuous : {true, false}) {
            const std::string where = std::string(r.coil) + " / " + r.source + (continuous ? " continuous" : " burst");
            const double limit = *FieldLimit(*coil, coil->CoilFactor(), continuous, Rating(QString::fromLatin1(r.source)));
            const double current = limit / factor;
            EXPECT_LE(current, capacity) << where << ": " << limit << " A/m asks for " << current << " A";
            EXPECT_LE(current * impedance, 135) << where << ": " << current * impedance << " V";
            const double coilMaximum = numtext::ToDouble(continuous ? coil->MaxContinuousFieldStrength()
                                                                    : coil->MaxBurstFieldStrength());
            if (limit < coilMaximum) {
                EXPECT_GT((limit + 1) / factor, capacity) << where << ": the source gives the next field too";
            }
        }
    }
}

} // namespace
