#pragma once

#include <QString>
#include <QtGlobal>

// The units of a composed pulse-generator system. A model's code is the
// number of its picture; SlotModels holds codes (10000: an empty slot).
struct UnitModel {
    QString tag;           // the model word in upper case ("RASK", "CDNVAK")
    qint16 code;           // also the number of the model's picture
    int paletteIndex;      // imgPulseNetwork / imgCouplerNetwork element; -1 for the base unit
    bool network;          // a pulse network (else the base unit or a coupler)
    QString pulseCountKey; // [INSTRUMENT_CONFIGURATION] key of a network's pulse count
    QString entryPrefix;   // ",PNW_nn_0" of a network's pulse entries
    QString recordKey;     // [INSTRUMENT_CONFIGURATION] record key of a coupler
};

constexpr qint16 kEmptySlot = 10000;
constexpr int kBaseUnitPicture = 1000;
constexpr int kGenericCouplerPicture = 1013;
constexpr int kRackBoxPicture = 2240;
constexpr int kCouplerHolderPicture = 2241;

// Every model, the base unit first, then the ten networks, then the two
// couplers.
const QList<UnitModel>& UnitModels();
// By tag (exact, as the tags are held) or by code; nullptr when unknown.
const UnitModel* ModelByTag(const QString& tag);
const UnitModel* ModelByCode(int code);
// The network whose four-letter name is `name` (any case); nullptr when none.
const UnitModel* NetworkByName(const QString& name);
