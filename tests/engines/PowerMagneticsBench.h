#pragma once

#include "EngineTestSupport.h"

#include "platform/automation/Automation.h"
#include "platform/gpib/SimulatedGpibBus.h"
#include "platform/ui/Dialogs.h"
#include "sim/GpibAttachment.h"
#include "sim/SimACSource.h"
#include "sim/SimCoil.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CRunTime.h"
#include "vantor/engines/CTavo_PowerMagnetics_Engine.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/base/Globals.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace enginetest {

// A source whose replies to some queries are replaced (a range of 0, a mode
// reply with a carriage return left on it).
class ScriptedSource : public sim::SimACSource {
public:
    using sim::SimACSource::SimACSource;
    QMap<QByteArray, QByteArray> replaced;

protected:
    std::optional<QByteArray> Respond(const QByteArray& message) override
    {
        const auto it = replaced.constFind(message.trimmed());
        if (it != replaced.constEnd()) {
            sim::SimACSource::Respond(message);
            return *it;
        }
        return sim::SimACSource::Respond(message);
    }
};

// The real AC source driver of Communications, created by ProgID and opened
// over the simulated GPIB bus to a simulated source of rating 5 A whose load
// is a field coil; a power-magnetics test (FIELD and FREQUENCY variations,
// TOLERANCE, a coil of factor 1) on the virtual clock. Replies come 5 ms
// after each command, so a polling loop sees time pass.
class PowerMagneticsBench : public ::testing::Test {
protected:
    static constexpr int kSourceAddress = 6;

    void SetUp() override;
    void TearDown() override;

    // A test of type 14 with a FIELD ramp (initial, final, step; mode 1
    // when final differs) and one FREQUENCY value.
    void MakeTest(const QString& field, const QString& finalField = QString(), const QString& step = QString());
    void SetOption(const QString& name, const QString& value);
    void SetCoilsGeneral(const QString& key, const QString& value);

    // Lines the source received since the last mark, without the error
    // queries that follow most commands.
    QStringList Lines();
    void Mark() { mark_ = source.Received().size(); }
    QByteArray ResultsLog() const;
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }
    qint64 Now() { return clock.clock().NowMilliseconds(); }
    // Runs `action` as a window event once the virtual clock reaches `at`.
    void At(qint64 at, std::function<void()> action);

    platform::ScopedVirtualClock clock;
    gpib::ScopedSimulatedGpibBus bus;
    ScriptedSource source{sim::SimACSource::Model{"PM SOURCE 5", 1, 5.0, true}};
    std::shared_ptr<sim::SimCoil> coil = std::make_shared<sim::SimCoil>(2.222, 0.0);
    std::unique_ptr<sim::GpibAttachment> link;
    CTavo_PowerMagnetics_Engine engine;
    RecordedWindow window;
    qsizetype mark_ = 0;
};

} // namespace enginetest
