/*
 * Gives the sequence bar tests a loaded main window with an empty test, and resets the globals
 * they share afterwards. A test adds its parameters with the Add helpers and then calls
 * LoadFrames, so that the window has frames to match them. Order reads the model, while Caption,
 * Bar and Frame read the window by one-based index, which lets a test see whether the two agree.
 */
#pragma once

#include "platform/ui/Dialogs.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/SequenceFrames.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/sequencebar/SequenceBarFlood.h"
#include "vantor/editor/SequenceFrame.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QLabel>
#include <QStringList>
#include <gtest/gtest.h>

// The main window with a test of hand-made varied parameters and their
// sequence frames loaded as the editor builder loads them.
class SequenceBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::TestResponder::Instance().Clear();
        // CountDraws may replace this hook with a lambda that captures the fixture. Unless the
        // saved one is put back, later calls would go through a dangling pointer.
        savedDraw_ = EngineWindowHooks().DrawPulseGraph;
        LoadPulse1();
        CurrentTest = std::make_shared<CTestInfo>();
        TestTiming = std::make_shared<CTime>();
        MarkRunStopped();
        TestChanged = false;
        PreviewRedrawEnabled = true;
    }
    void TearDown() override
    {
        EngineWindowHooks().DrawPulseGraph = savedDraw_;
        delete Pulse1.data();
        LoadedSequenceFrames = 0;
        CurrentTest.reset();
        MarkRunStopped();
        TestChanged = false;
        PreviewRedrawEnabled = true;
        // An answer left pending fails the test, and the Clear after it keeps that answer from the
        // next test.
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
    }

    // A ramp (mode 1, Linear) or a static value (mode 0).
    static void AddNumeric(const QString& id, int mode, const QString& initial, const QString& final,
                           const QString& current, const QString& units = QStringLiteral("V"), bool isFloat = false)
    {
        const auto parameter = CurrentTest->AddMultiParam(id, QStringLiteral("NUMERIC"), id, mode, QStringLiteral("0"),
                                                          QStringLiteral("100000"), initial, final,
                                                          QStringLiteral("1"), QStringLiteral("1"), current, units,
                                                          isFloat);
        parameter->Item(1)->SetMode(mode);
    }
    static void AddStates(const QString& id, const QStringList& names, int current = 1)
    {
        // The first name goes in with the parameter itself, so the loop starts at the second. The
        // list needs at least one name, as first() requires.
        const auto parameter = CurrentTest->AddMultiParam(id, QStringLiteral("STATE"), names.first(), 0, QString(),
                                                          QString(), QString(), QString(), QString(), QString(),
                                                          QString(), QString());
        for (qsizetype i = 1; i < names.size(); ++i)
            parameter->Add(names[i], 0, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                           QString(), false);
        // The index counts from 1 and is set last, once the states it can point to exist.
        parameter->SetCurrentStateIndex(current);
    }
    // A parameter is fixed or steppable by its name's case: lower-case ids
    // are fixed values, upper-case ids ramps.
    static void AddByName(const QString& id)
    {
        // Only an id equal to its own upper-case form becomes a ramp: P1 does, Ab does not.
        AddNumeric(id, id == id.toUpper() ? 1 : 0, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("0"));
    }

    static void LoadFrames() { LoadSequenceFrames(); }

    static QStringList Order()
    {
        QStringList ids;
        for (int i = 1; i <= CurrentTest->Count(); ++i)
            ids << CurrentTest->Item(i)->VariationID();
        return ids;
    }
    static QString Caption(int index)
    {
        // An element that is null or no label gives a marker text, so a comparison fails readably
        // instead of crashing.
        auto* frame = qobject_cast<QLabel*>(ControlElement(Pulse1, QStringLiteral("SeqFrame"), index));
        return frame ? frame->text() : QStringLiteral("<no frame>");
    }
    static int Bar(int index) { return FloodPercent(ControlElement(Pulse1, QStringLiteral("seqPanel"), index)); }
    static SequenceFrame* Frame(int index)
    {
        return qobject_cast<SequenceFrame*>(ControlElement(Pulse1, QStringLiteral("SeqFrame"), index));
    }

    // Counts the preview draws: calls made while the preview may draw.
    void CountDraws()
    {
        // Stands in for the real drawing: nothing is painted and the last argument keeps its
        // value. The difference between calls and draws is the number of calls made while
        // redrawing was off.
        EngineWindowHooks().DrawPulseGraph = [this](bool, bool forRun, qint32, qint16&) {
            ++calls;
            if (PreviewRedrawEnabled)
                ++draws;
            lastForRun = forRun;
        };
    }
    int calls = 0;
    int draws = 0;
    bool lastForRun = false;

private:
    std::function<void(bool, bool, qint32, qint16&)> savedDraw_;
};
