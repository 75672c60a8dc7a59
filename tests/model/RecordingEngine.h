/*
 * Gives tests a CEngine that carries out no commands and only remembers what it was told. Its one
 * working override appends to a list that a test can read directly or empty through Take.
 */
#pragma once

#include "vantor/model/CEngine.h"

#include <QList>
#include <QPair>
#include <QString>

// An engine that records the run values handed to it, in order.
class RecordingEngine : public CEngine {
public:
    // Oldest first. A pair passed twice appears twice, because nothing is looked up before the
    // append.
    QList<QPair<QString, QString>> calls;

    QVariant Run() override { return {}; }
    QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue) override
    {
        calls.append({sIdentifier, sValue});
        return {};
    }
    // The two reference parameters are left as the caller set them.
    QVariant ExecuteSingleStep(qint32, qint32&, bool&, qint16) override { return {}; }
    QVariant Pause() override { return {}; }
    QVariant StopTest() override { return {}; }
    QVariant LogTheResultsHeader(qint16) override { return {}; }
    QVariant ResumeTest() override { return {}; }
    QVariant InitializeSequence() override { return {}; }
    QVariant Validate() override { return {}; }

    // Copies the list before clearing it, so a second Take with no call between them returns an
    // empty list, and each stage of a test sees only its own calls.
    QList<QPair<QString, QString>> Take()
    {
        auto taken = calls;
        calls.clear();
        return taken;
    }
};
