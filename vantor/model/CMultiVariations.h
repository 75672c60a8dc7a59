#pragma once

#include "common/KeyedCollection.h"
#include "vantor/model/CVariation.h"

#include <QString>
#include <QVariant>
#include <memory>

// One varied parameter of a test: a NUMERIC ramp (one entry) or a STATE
// list (one entry per state), with its start and run positions.
class CMultiVariations {
public:
    KeyedCollection<std::shared_ptr<CVariation>> VarCollection;

    QString MaxLengthString() const { return maxLengthString_; }

    void CopyInfo(const CMultiVariations& source);

    int Count() const { return VarCollection.Count(); }

    // Adds an entry through the setters in their fixed order; a name already
    // held (any letter case) gives nullptr. Failing setters are skipped.
    std::shared_ptr<CVariation> Add(const QString& sNewVariationType, int nNewMode, const QString& nNewMinValue,
                                    const QString& nNewMaxValue, const QString& sNewInitialValue,
                                    const QString& sNewFinalValue, const QString& sNewStep,
                                    const QString& sNewMinStep, const QString& sNewCurrValue,
                                    const QString& sNewUnits, bool bIsFloatingPoint);

    // An empty key gives nullptr; a name or position not held raises the
    // collection's error.
    std::shared_ptr<CVariation> Item(const QVariant& key) const;

    qint32 lNumberofEvents(int index = 0) const;
    qint32 lTotalNumberofEvents(int index = 0) const;

    QString VariationType() const { return variationType_; }
    void SetVariationType(const QString& value) { variationType_ = value; }
    QString INIIdentifier() const { return iniIdentifier_; }
    void SetINIIdentifier(const QString& value) { iniIdentifier_ = value; }
    QString VariationID() const { return variationID_; }
    void SetVariationID(const QString& value) { variationID_ = value; }

    qint16 CurrentStateIndex() const { return currentStateIndex_; }
    // STATE: clamped into 1..Count; any other type: 1. The run index follows.
    void SetCurrentStateIndex(int value);
    qint16 RunStateIndex() const { return runStateIndex_; }
    bool RunValueChanged() const { return runValueChanged_; }

    void Flush();

    // Stepping.
    void PULSE();
    void IncrementRunValue();
    void ResetRunValue();

    // Test-file section of the parameter (and its entries) in block prefix T.
    void SaveIni(platform::profile::ProfileDocument& document, const QString& blockPrefix, int parameterNumber) const;
    void LoadIni(const platform::profile::ProfileDocument& document, const QString& blockPrefix, int parameterNumber);
    // STATE: brings start and run indexes read from a file into 1..Count.
    void ClampStateIndexes();

private:
    QString variationID_;
    QString variationType_;
    QString iniIdentifier_;
    qint16 currentStateIndex_ = 0;
    qint16 runStateIndex_ = 1;
    QString maxLengthString_;
    bool runValueChanged_ = true;
};
