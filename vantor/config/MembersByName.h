#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Late-bound access to the configured system and its items: a member the
// object lacks raises 438 (450 for another number of arguments) to the
// caller, as the readers of a system of the other shape expect.
QVariant GetMember(QObject* object, const QString& member);
void LetMember(QObject* object, const QString& member, const QVariant& value);
QVariant CallMember(QObject* object, const QString& member, const QVariantList& args = {});

// The configured system, and its item at a position or key (91 when there
// is no configured system).
QObject* ConfiguredSystemObject();
QObject* SystemItem(const QVariant& key);
int SystemCount();
QString SystemText(const QString& member);
QString SystemItemText(const QVariant& key, const QString& member);
