#pragma once

#include "platform/gpib/SimulatedGpibBus.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <optional>

// The route a test's GPIB calls take to its simulated instruments.
enum class GpibRoute {
    BuiltInBus,  // the built-in calls on the installed simulated bus
    TestLibrary, // the test GPIB library, chosen and loaded as the system's library is
};

const char* RouteName(GpibRoute route);

// The file of one of the test GPIB libraries ("TestGpib",
// "TestGpibWithoutIbclr").
QString TestGpibLibraryFile(const char* name);

// Names `file` in $VANTOR_GPIB_LIBRARY and makes the start-up choice for the
// lifetime of the scope; afterwards the variable is as before and no choice
// is made.
class ScopedGpibLibraryChoice {
public:
    explicit ScopedGpibLibraryChoice(const QString& file);
    ~ScopedGpibLibraryChoice();
    ScopedGpibLibraryChoice(const ScopedGpibLibraryChoice&) = delete;
    ScopedGpibLibraryChoice& operator=(const ScopedGpibLibraryChoice&) = delete;

    // The communications-log line of the choice.
    const QString& Line() const { return line_; }

private:
    QByteArray previous_;
    QString line_;
};

// A simulated GPIB bus for a test's instruments, reached by the route given.
// On the library route the built-in calls still have a simulated bus, with
// nothing on it, so a call that did not go through the library finds no
// listener.
class SimulatedGpib {
public:
    explicit SimulatedGpib(GpibRoute route);
    ~SimulatedGpib();
    SimulatedGpib(const SimulatedGpib&) = delete;
    SimulatedGpib& operator=(const SimulatedGpib&) = delete;

    gpib::SimulatedGpibBus& bus();
    // The communications-log line of the choice; empty on the built-in route.
    QString ChoiceLine() const;

private:
    gpib::ScopedSimulatedGpibBus builtIn_;
    std::optional<ScopedGpibLibraryChoice> choice_;
    QLibrary library_;
    gpib::SimulatedGpibBus* libraryBus_ = nullptr;
};
