#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class CEngine;

// The engines' calls of the two driver objects that Communications holds,
// by member name. Each call reads Communications anew and keeps its own
// reference to the driver for the length of the call (a reconfiguration
// that runs nested inside the call must not destroy it). No driver: error 91.
namespace enginedrivers {

std::shared_ptr<QObject> Source();
std::shared_ptr<QObject> Switch();

QVariant CallSource(const QString& member, const QVariantList& args = {});
QVariant SourceProperty(const QString& name);
QVariant CallSwitch(const QString& member, const QVariantList& args = {});

// The source's rating (its MaxCurrent text) as a number.
double SourceRating();

// The first closed link among those a run of the engine needs, by the name
// the operator knows it ("AC switch", "AC source"); empty when all are open.
// The engines the AC switch times need the switch, and the source where the
// settings have it live; every other engine needs the source, which runs its
// test. A driver that cannot tell counts as open.
QString ClosedLinkOfRun(const CEngine& engine);

// While one lives, a command the source refuses ends the engine's call at
// once, with error 5 naming the command and the source's reply: the set-up
// of a run or a step goes no further than the source took it. What the
// source refused before it began does not count. A source that keeps no
// record of what it refused refuses nothing.
class SourceSetUp {
public:
    SourceSetUp();
    ~SourceSetUp();
    // The same check for what reached the source by other ways than
    // CallSource (the nominal output of the links).
    void Finish();
    SourceSetUp(const SourceSetUp&) = delete;
    SourceSetUp& operator=(const SourceSetUp&) = delete;
};

} // namespace enginedrivers
