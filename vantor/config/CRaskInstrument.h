/*
 * Carries data only: public text fields, each also exposed as a Qt property of the same name. Code
 * can therefore assign a field directly or set it by name, and both reach the same member. A
 * property name is part of the interface: setProperty with a name not declared here stores a
 * separate dynamic property and leaves the field unchanged.
 */
#pragma once

#include <QObject>
#include <QString>

// One unit or pulse of a composed pulse-generator system: its identity and
// the limits of its pulse, every property held as text (a number set is
// kept as its decimal text).
class CRaskInstrument : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString InstrumentName MEMBER InstrumentName)
    Q_PROPERTY(QString IDNumber MEMBER IDNumber)
    Q_PROPERTY(QString PulseDescription MEMBER PulseDescription)
    Q_PROPERTY(QString Version MEMBER Version)
    Q_PROPERTY(QString MinVoltage MEMBER MinVoltage)
    Q_PROPERTY(QString MaxVoltage MEMBER MaxVoltage)
    Q_PROPERTY(QString MinVoltStep MEMBER MinVoltStep)
    Q_PROPERTY(QString MinRepetition MEMBER MinRepetition)
    Q_PROPERTY(QString MaxRepetition MEMBER MaxRepetition)
    Q_PROPERTY(QString MinRepStep MEMBER MinRepStep)
    Q_PROPERTY(QString MinTEvent MEMBER MinTEvent)
    Q_PROPERTY(QString MaxTEvent MEMBER MaxTEvent)
    Q_PROPERTY(QString MinTeventStep MEMBER MinTeventStep)
    Q_PROPERTY(QString MinT1 MEMBER MinT1)
    Q_PROPERTY(QString MaxT1 MEMBER MaxT1)
    Q_PROPERTY(QString MinT1Step MEMBER MinT1Step)
    Q_PROPERTY(QString MinT2 MEMBER MinT2)
    Q_PROPERTY(QString MaxT2 MEMBER MaxT2)
    Q_PROPERTY(QString MinT2Step MEMBER MinT2Step)
    Q_PROPERTY(QString MinT3 MEMBER MinT3)
    Q_PROPERTY(QString MaxT3 MEMBER MaxT3)
    Q_PROPERTY(QString MinT3Step MEMBER MinT3Step)
    Q_PROPERTY(QString CouplerType MEMBER CouplerType)
    Q_PROPERTY(QString StaticCoupling MEMBER StaticCoupling)

public:
    // CRaskSystem::AddInstrument files the object under this text; a later change here does not
    // move it to a new key.
    QString InstrumentName;
    QString IDNumber;
    QString PulseDescription;
    QString Version;
    // The limits start empty and are stored as given, so a reader has to convert them to numbers
    // and allow for empty text.
    QString MinVoltage;
    QString MaxVoltage;
    QString MinVoltStep;
    QString MinRepetition;
    QString MaxRepetition;
    QString MinRepStep;
    QString MinTEvent;
    QString MaxTEvent;
    // Written with a small "e", unlike MinTEvent; property names are case-sensitive, so access by
    // name must match this spelling.
    QString MinTeventStep;
    QString MinT1;
    QString MaxT1;
    QString MinT1Step;
    QString MinT2;
    QString MaxT2;
    QString MinT2Step;
    QString MinT3;
    QString MaxT3;
    QString MinT3Step;
    QString CouplerType;
    QString StaticCoupling;
};
