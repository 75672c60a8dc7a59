#include "platform/profile/IniRoutines.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString ShippedFile(const char* name)
{
    return QDir(QStringLiteral(VANTOR_TEST_FIXTURES "/../data")).absoluteFilePath(QString::fromLatin1(name));
}

// The states a state definition of the shipped phase-to-phase type lists
// (the fields after "<name>,STATE,").
QStringList States(const char* key)
{
    const QStringList fields =
        ReadIniString(ShippedFile("CONFTAVO.INI"), QStringLiteral("PHASE TO PHASE"), QString::fromLatin1(key))
            .split(QLatin1Char(','));
    return fields.mid(2);
}

} // namespace

// Every voltage level with every phase selection the editor offers has its
// phase voltages in the shipped table, for single- and three-phase sources.
TEST(PhaseToPhaseTable, EveryEditorPairHasItsSection)
{
    const QStringList voltages = States("VOLTAGE_STATE");
    ASSERT_FALSE(voltages.isEmpty());
    for (const char* phasesKey : {"PHASE SELECTION_SINGLE", "PHASE SELECTION_THREE"}) {
        const QStringList phases = States(phasesKey);
        ASSERT_FALSE(phases.isEmpty()) << phasesKey;
        for (const QString& voltage : voltages)
            for (const QString& phase : phases) {
                const QString section = voltage + QLatin1Char('_') + phase;
                EXPECT_FALSE(ReadIniString(ShippedFile("TavoPtoP.INI"), section, QStringLiteral("VoltageA")).isEmpty())
                    << section.toStdString();
            }
    }
}
