#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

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

} // namespace enginedrivers
