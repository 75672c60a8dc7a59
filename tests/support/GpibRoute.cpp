/*
 * Gives a test a simulated GPIB bus, either the built-in one or one that lives inside a test
 * library loaded at run time. For the library, the environment variable is set and the driver
 * chosen first; then the same file is opened again to fetch its bus and reset it.
 */
#include "tests/support/GpibRoute.h"

#include "platform/gpib/Ni488.h"

#include <stdexcept>

namespace {

const char* const kVariable = "VANTOR_GPIB_LIBRARY";

} // namespace

const char* RouteName(GpibRoute route)
{
    return route == GpibRoute::BuiltInBus ? "built-in bus" : "test library";
}

QString TestGpibLibraryFile(const char* name)
{
    return QStringLiteral(VANTOR_TEST_GPIB_LIBRARY_DIR "/lib%1.so").arg(QLatin1String(name));
}

ScopedGpibLibraryChoice::ScopedGpibLibraryChoice(const QString& file)
    : previous_(qgetenv(kVariable))
{
    // Set before the choice is made, so that the choice finds `file`.
    qputenv(kVariable, file.toLocal8Bit());
    line_ = gpib::ChooseGpibDriver();
}

ScopedGpibLibraryChoice::~ScopedGpibLibraryChoice()
{
    qputenv(kVariable, previous_);
    gpib::ForgetGpibDriverChoice();
}

SimulatedGpib::SimulatedGpib(GpibRoute route)
{
    if (route == GpibRoute::BuiltInBus)
        return;
    choice_.emplace(TestGpibLibraryFile("TestGpib"));
    // The same file again: the loader hands out the library already loaded.
    library_.setFileName(TestGpibLibraryFile("TestGpib"));
    using BusOf = gpib::SimulatedGpibBus* (*)();
    using Reset = void (*)();
    const auto busOf = reinterpret_cast<BusOf>(library_.resolve("TestGpibBus"));
    const auto reset = reinterpret_cast<Reset>(library_.resolve("TestGpibReset"));
    // Throwing here still destroys choice_, which puts the variable back and forgets the choice.
    if (!busOf || !reset)
        throw std::runtime_error("the test GPIB library cannot be loaded: " + library_.errorString().toStdString());
    // A library that stayed loaded may hold state from an earlier test.
    reset();
    libraryBus_ = busOf();
}

SimulatedGpib::~SimulatedGpib() = default;

gpib::SimulatedGpibBus& SimulatedGpib::bus()
{
    return libraryBus_ ? *libraryBus_ : builtIn_.bus();
}

QString SimulatedGpib::ChoiceLine() const
{
    return choice_ ? choice_->Line() : QString();
}
