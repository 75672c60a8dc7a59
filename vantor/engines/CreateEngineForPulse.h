#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <memory>

class CEngine;

// The engine factory: makes ActiveEngine for the test type selected in the
// main window's test-type list, primes the AC source for that kind of test,
// measures the mains frequency for the types that follow the mains, and
// switches the run panel between the voltage-test and the power-magnetics
// layout. A test type it has no engine for leaves no engine (the current
// one would run the test as another type), and nothing else changes.
void CreateEngineForPulse();

// The engine classes the factory creates, by class name. Each engine
// module registers its own class (a static RegisterEngineClass in its
// source file); a class that is not registered counts, for its test types,
// like an unknown test type.
using EngineCreator = std::function<std::shared_ptr<CEngine>()>;
bool RegisterEngineClass(const QString& className, EngineCreator creator);
std::shared_ptr<CEngine> CreateEngineByClassName(const QString& className);

// The engine class the factory uses for a test-type identifier; empty for
// an identifier it does not know.
QString EngineClassForPulseId(qint16 id);

// Whether choosing the test type of the identifier asks the AC switch for
// the mains frequency (the factory's mains-synchronised types).
bool TypeMeasuresMains(qint16 id);

// Queries of a pulse generator; this system has none, so they answer
// neutral values: FetchCurrent nothing, QueryPulseCount 0.
QVariant FetchCurrent();
qint32 QueryPulseCount();
