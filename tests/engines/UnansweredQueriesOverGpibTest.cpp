#include "PowerQualityBench.h"

#include "common/VbError.h"
#include "tests/support/UnexpectedBoxes.h"
#include "vantor/engines/CTavo_ACSource_Dash11_Engine.h"
#include "vantor/engines/CTavo_Dash11_Engine.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <functional>

namespace {

using enginetest::PowerQualityBench;
using Fault = sim::SimInstrument::Fault;

bool IsErrorQuery(const QByteArray& line) { return line.trimmed().toUpper() == ":SYST:ERR?"; }

// Both instruments on the GPIB bus: a query one of them leaves unanswered
// ends the engine's run with the instrument and the query named, whichever
// query of the run it is.
class UnansweredQueriesOverGpib : public PowerQualityBench {
protected:
    // The boxes a lost exchange shows are not what these tests look at.
    testsupport::ScopedUnexpectedBoxesAnswered boxes;

    struct Query {
        QString instrument; // "SRC" or "SW", as the transcript names it
        int line;           // the instrument's own count of lines received
        QByteArray text;
    };

    void MakeSwitchDipsTest()
    {
        NewTest("AC VOLTAGE DIPS", 10);
        AddRamp("VOLTAGE", "40", "70", "30", "%");
        AddValue("ANGLE", "0", "deg");
        AddStates("PHASE SELECTION", {"PHASE A"});
        AddValue("NUMBER OF EVENTS", "1", "");
        AddValue("TEVENT", "10", "Periods");
        AddValue("TINTERVAL", "1", "sec");
        AddGeneral("Unom", "230");
    }

    void MakeSourceDipsTest()
    {
        NewTest("AC VOLTAGE DIPS", 12);
        AddRamp("VOLTAGE", "40", "70", "30", "%");
        AddValue("TEVENT", "10", "Periods");
        AddValue("TINTERVAL", "1", "sec");
        AddValue("Number of Events", "1", "");
        AddValue("ANGLE", "90", "deg");
        AddGeneral("UNOM", "230");
        AddGeneral("FREQUENCY", "50");
    }

    // A run of the engine on a test made anew, from instruments as at
    // power-on with both links open, and `fault` set just before it: the
    // reason it ended with, empty when it ran to its end.
    QString Run(CEngine& engine, const std::function<void()>& makeTest, const std::function<void()>& fault = {})
    {
        source.SetModel(source.CurrentModel());
        OpenLinks();
        makeTest();
        if (fault)
            fault();
        MarkRunUnderWay();
        RunMode = 1;
        TestFailed = false;
        transcript->Clear();
        try {
            engine.Run();
        } catch (const VbError& error) {
            return error.Description().isEmpty() ? QStringLiteral("error %1").arg(error.Number())
                                                 : error.Description();
        }
        return QString();
    }

    // The first time each query (error queries aside) went to each
    // instrument in the last run.
    QList<Query> FirstQueries() const
    {
        QList<Query> queries;
        QMap<QString, int> count;
        QSet<QString> seen;
        for (const sim::SimTranscript::Line& line : transcript->Lines()) {
            const int number = ++count[line.instrument];
            const QString key = line.instrument + QLatin1Char(' ') + QString::fromLatin1(line.line);
            if (line.line.contains('?') && !IsErrorQuery(line.line) && !seen.contains(key)) {
                seen.insert(key);
                queries << Query{line.instrument, number, line.line.trimmed()};
            }
        }
        return queries;
    }

    sim::SimInstrument& Instrument(const QString& name)
    {
        return name == QLatin1String("SW") ? static_cast<sim::SimInstrument&>(acSwitch) : source;
    }

    void Sweep(CEngine& engine, const std::function<void()>& makeTest, int expectedInstruments)
    {
        ASSERT_EQ(Run(engine, makeTest).toStdString(), "");
        const QList<Query> queries = FirstQueries();
        QSet<QString> instruments;
        for (const Query& query : queries)
            instruments.insert(query.instrument);
        ASSERT_EQ(instruments.size(), expectedInstruments);
        QStringList swept;
        for (const Query& query : queries)
            swept << query.instrument + QLatin1Char(' ') + QString::fromLatin1(query.text);
        RecordProperty("queries", swept.join(QStringLiteral(", ")).toStdString());
        for (const Query& query : queries) {
            const std::string where = query.instrument.toStdString() + " ignores line "
                + std::to_string(query.line) + " \"" + query.text.toStdString() + "\"";
            const QString reason = Run(engine, makeTest,
                                       [&] { Instrument(query.instrument).SetFaultAt(query.line, Fault::Ignore); });
            Instrument(query.instrument).SetFaultAt(0, Fault::None);
            const QString named = query.instrument == QLatin1String("SW") ? QStringLiteral("AC switch")
                                                                           : QStringLiteral("AC source");
            EXPECT_EQ(reason.toStdString(),
                      QStringLiteral("The %1 did not answer \"%2\"").arg(named, QString::fromLatin1(query.text)).toStdString())
                << where;
        }
    }
};

TEST_F(UnansweredQueriesOverGpib, EachQueryTheSourceIgnoresEndsTheSourceEngineRun)
{
    SelectType("AC VOLTAGE DIPS");
    const auto engine = std::make_shared<CTavo_ACSource_Dash11_Engine>();
    ActiveEngine = engine;
    Sweep(*engine, [this] { MakeSourceDipsTest(); }, 1);
}

TEST_F(UnansweredQueriesOverGpib, EachQueryEitherInstrumentIgnoresEndsTheSwitchEngineRun)
{
    SelectType("AC VOLTAGE DIPS");
    const auto engine = std::make_shared<CTavo_Dash11_Engine>();
    ActiveEngine = engine;
    Sweep(*engine, [this] { MakeSwitchDipsTest(); }, 2);
}

// An empty reply is asked for again; a reply the repeat got answers the
// query, and the run goes on to its end.
TEST_F(UnansweredQueriesOverGpib, AnEmptyReplyAnsweredOnTheRepeatLetsTheRunGoOn)
{
    SelectType("AC VOLTAGE DIPS");
    const auto engine = std::make_shared<CTavo_ACSource_Dash11_Engine>();
    ActiveEngine = engine;
    // The first one is answered by a bare line end, every later one as usual.
    int asked = 0;
    const auto emptyFirst = [&] {
        source.replaced["VOLT:RANG?"] = "";
        source.SetLineLog([&](bool sent, const QByteArray& line) {
            if (!sent && line.trimmed() == "VOLT:RANG?" && ++asked == 2)
                source.replaced.remove("VOLT:RANG?");
        });
    };
    EXPECT_EQ(Run(*engine, [this] { MakeSourceDipsTest(); }, emptyFirst).toStdString(), "");
    source.SetLineLog(nullptr);
    EXPECT_GE(asked, 2);
}

} // namespace
