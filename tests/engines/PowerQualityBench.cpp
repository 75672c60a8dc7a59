#include "PowerQualityBench.h"

#include "platform/automation/Automation.h"
#include "vantor/model/CRunTime.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QCoreApplication>
#include <QFile>

namespace enginetest {

namespace {

void Open(const std::shared_ptr<QObject>& driver, int address)
{
    automation::CallByName(driver.get(), "QuickInitialise", automation::CallType::Method,
                           {QStringLiteral("IEEE"), QString::number(address), true, false});
    automation::CallByName(driver.get(), "NAME", automation::CallType::Method, {1});
}

bool IsErrorQuery(const QByteArray& line) { return line.trimmed().toUpper() == ":SYST:ERR?"; }

} // namespace

void PowerQualityBench::SetUp()
{
    ui::TestResponder::Instance().Clear();
    WriteSettingsFile("SOURCES.INI", {"[SOURCES]", "AC SOURCE 3000=3,THREE", "[GENERAL]", "MEASURE_CURRENT_TIMEOUT=1000"});
    clock.clock().SetNow(100000);
    source.SetReplyDelay(5);
    acSwitch.SetReplyDelay(5);
    sourceLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kSourceAddress, source);
    switchLink = std::make_unique<sim::GpibAttachment>(bus.bus(), kSwitchAddress, acSwitch);
    Communications = std::make_shared<CCommunications>();
    OpenLinks();
    ASSERT_TRUE(CommunicationsOpen);
    source.SetTranscript(transcript, QStringLiteral("SRC"));
    acSwitch.SetTranscript(transcript, QStringLiteral("SW"));
    MainsFrequency = 0;
    TestRunTime = std::make_shared<CRunTime>();
    TestTiming = std::make_shared<CTime>();
    TestTiming->Flush();
    SetTiming(3, 1);
    MarkRunUnderWay();
    RunMode = 1;
    TestFailed = false;
    start_ = Now();
    Mark();
}

void PowerQualityBench::OpenLinks()
{
    Open(Communications->mACSource(), kSourceAddress);
    Open(Communications->mAcSwitch(), kSwitchAddress);
}

void PowerQualityBench::TearDown()
{
    EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
    ui::TestResponder::Instance().Clear();
    ModelHooks().SelectedTestTypeText = nullptr;
    Communications.reset();
    CommunicationsOpen = false;
    sourceLink.reset();
    switchLink.reset();
    CurrentTest.reset();
    ActiveEngine.reset();
    TestTiming.reset();
    TestRunTime.reset();
    MainsFrequency = 0;
    MarkRunStopped();
    RunMode = 0;
    TestFailed = false;
}

void PowerQualityBench::SelectType(const QString& text)
{
    ModelHooks().SelectedTestTypeText = [text] { return text; };
}

void PowerQualityBench::NewTest(const QString& typeText, int id)
{
    CurrentTest = std::make_shared<CTestInfo>();
    CurrentTest->Flush();
    CurrentTest->SetPulseType(typeText);
    CurrentTest->SetPulseId(static_cast<qint16>(id));
    SelectType(typeText);
}

void PowerQualityBench::AddValue(const QString& id, const QString& value, const QString& units)
{
    CurrentTest->AddMultiParam(id, "NUMERIC", id, 0, "-1000", "100000", value, value, "1", "", value, units);
}

void PowerQualityBench::AddRamp(const QString& id, const QString& initial, const QString& final_, const QString& step,
                                const QString& units)
{
    CurrentTest->AddMultiParam(id, "NUMERIC", id, 1, "-1000", "100000", initial, final_, step, "", initial, units);
}

void PowerQualityBench::AddStates(const QString& id, const QStringList& names, int start)
{
    CurrentTest->AddMultiParam(id, "STATE", names.first(), 0, "", "", "", "", "", "", "", "");
    for (int i = 1; i < names.size(); ++i)
        CurrentTest->Item(id)->Add(names[i], 0, "", "", "", "", "", "", "", "", false);
    CurrentTest->Item(id)->SetCurrentStateIndex(start);
}

void PowerQualityBench::AddGeneral(const QString& name, const QString& value)
{
    CurrentTest->AddGenParam(name, QString());
    CurrentTest->GenParamItem(name)->SetValue(value);
}

void PowerQualityBench::SetTiming(int testMode, int testDuration, int stepMode, int stepDuration, int stepDelay)
{
    TestTiming->SetTestDurationMode(testMode);
    TestTiming->SetTestDuration(testDuration);
    TestTiming->SetStepDurationMode(stepMode);
    TestTiming->SetStepDuration(stepDuration);
    TestTiming->SetStepDelay(stepDelay);
}

QStringList PowerQualityBench::Lines()
{
    QStringList lines;
    const auto all = transcript->Lines();
    for (qsizetype i = mark_; i < all.size(); ++i)
        if (!IsErrorQuery(all.at(i).line))
            lines << all.at(i).instrument + QLatin1Char(' ') + QString::fromLatin1(all.at(i).line.trimmed());
    mark_ = all.size();
    return lines;
}

QStringList PowerQualityBench::SwitchLines()
{
    QStringList lines;
    for (const QString& line : Lines())
        if (line.startsWith(QLatin1String("SW ")))
            lines << line.mid(3);
    return lines;
}

QStringList PowerQualityBench::SourceLines()
{
    QStringList lines;
    for (const QString& line : Lines())
        if (line.startsWith(QLatin1String("SRC ")))
            lines << line.mid(4);
    return lines;
}

void PowerQualityBench::Mark() { mark_ = transcript->Lines().size(); }

QStringList PowerQualityBench::Transcript() const
{
    struct Entry {
        qint64 at;
        QString text;
    };
    QList<Entry> entries;
    for (const auto& line : transcript->Lines())
        entries.append({line.at - start_, line.instrument + QLatin1Char(' ') + QString::fromLatin1(line.line.trimmed())});
    auto same = [&](qsizetype a, qsizetype b, qsizetype k) {
        for (qsizetype n = 0; n < k; ++n)
            if (b + n >= entries.size() || entries.at(a + n).text != entries.at(b + n).text)
                return false;
        return true;
    };
    QStringList out;
    qsizetype i = 0;
    while (i < entries.size()) {
        // A poll repeated in a row (one line, or a query with its error
        // queries) is written once with its count.
        qsizetype bestBlock = 1;
        qsizetype bestCount = 1;
        for (qsizetype k = 1; k <= 3; ++k) {
            qsizetype count = 1;
            while (same(i, i + count * k, k))
                ++count;
            if (count > 1 && count * k > bestCount * bestBlock) {
                bestBlock = k;
                bestCount = count;
            }
        }
        for (qsizetype n = 0; n < bestBlock && i + n < entries.size(); ++n) {
            QString line = QStringLiteral("%1 %2").arg(entries.at(i + n).at).arg(entries.at(i + n).text);
            if (bestCount > 1 && n == bestBlock - 1)
                line += bestBlock == 1 ? QStringLiteral(" (x%1)").arg(bestCount)
                                       : QStringLiteral(" (these %1 lines x%2)").arg(bestBlock).arg(bestCount);
            out << line;
        }
        i += bestBlock * bestCount;
    }
    return out;
}

void PowerQualityBench::At(qint64 at, std::function<void()> action)
{
    clock.clock().AddListener([at, action, done = std::make_shared<bool>(false)](qint64 now) {
        if (*done || now < at)
            return;
        *done = true;
        QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
    });
}

} // namespace enginetest
