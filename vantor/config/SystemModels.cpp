/*
 * Holds the fixed table of units a system can be composed of, and finds entries in it by tag, code
 * or network name. The table is built on the first call and never changed, so the pointers the
 * lookups return stay valid and must not be deleted.
 */
#include "vantor/config/SystemModels.h"

#include <QList>

namespace {

UnitModel Network(const char* tag, qint16 code, int palette, const char* prefix)
{
    const QString word = QString::fromLatin1(tag);
    // The tag is set into the settings key: RASK gives PNWRASKNUMBER_OF_PULSES. The record key
    // stays empty, as only couplers have one.
    return UnitModel{word, code, palette, true, QStringLiteral("PNW") + word + QStringLiteral("NUMBER_OF_PULSES"),
                     QString::fromLatin1(prefix), QString()};
}

} // namespace

const QList<UnitModel>& UnitModels()
{
    static const QList<UnitModel> models = {
        UnitModel{QStringLiteral("ZOND"), 1000, -1, false, QString(), QString(), QString()},
        Network("RASK", 1001, 7, ",PNW_01_0"),
        Network("BELM", 1002, 1, ",PNW_02_0"),
        Network("CIRD", 1003, 2, ",PNW_03_0"),
        Network("DOBU", 1004, 3, ",PNW_04_0"),
        Network("FENK", 1005, 4, ",PNW_05_0"),
        Network("GILO", 1006, 5, ",PNW_06_0"),
        Network("HUPA", 1007, 8, ",PNW_07_0"),
        Network("JORV", 1008, 6, ",PNW_08_0"),
        Network("LUMO", 1009, 9, ",PNW_60_0"),
        Network("MESK", 1010, 10, ",PNW_56_0"),
        UnitModel{QStringLiteral("CDNVAK"), 1011, 0, false, QString(), QString(), QStringLiteral("CDN VAK")},
        UnitModel{QStringLiteral("CDNWEM"), 1012, 1, false, QString(), QString(), QStringLiteral("CDN WEM")},
    };
    return models;
}

const UnitModel* ModelByTag(const QString& tag)
{
    for (const UnitModel& model : UnitModels())
        if (model.tag == tag)
            return &model;
    return nullptr;
}

const UnitModel* ModelByCode(int code)
{
    // An empty slot's code, 10000, matches no entry and so gives nullptr.
    for (const UnitModel& model : UnitModels())
        if (model.code == code)
            return &model;
    return nullptr;
}

const UnitModel* NetworkByName(const QString& name)
{
    // The network test keeps the base unit and the couplers from being found by their tags here.
    for (const UnitModel& model : UnitModels())
        if (model.network && model.tag.compare(name, Qt::CaseInsensitive) == 0)
            return &model;
    return nullptr;
}
