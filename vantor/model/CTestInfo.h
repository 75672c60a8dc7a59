#pragma once

#include "common/KeyedCollection.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class CCoil;

// One test: its identity and outcome texts, its varied parameters (in
// stepping order), its general parameters and, for a power-magnetics test,
// the coil it refers to (shared, never copied).
class CTestInfo {
public:
    CTestInfo();

    KeyedCollection<std::shared_ptr<CMultiVariations>> MultiCollection;
    KeyedCollection<std::shared_ptr<CGenParam>> GenCollection;
    std::shared_ptr<CCoil> SpecialObject;

    // Upper-cased stored names against the name as given.
    bool IsGenParam(const QString& sName) const;
    // Both sides upper-cased.
    bool IsMultiParam(const QString& sName) const;
    int GenCount() const { return GenCollection.Count(); }
    // Parameters that really vary (several states, or a ramp in mode > 0).
    qint16 NumDynamic() const;
    void SwapIndexes(int nObjectIndexFrom, int nObjectIndexTo);
    void CopyInfo(const CTestInfo& sTestSource);

    std::shared_ptr<CMultiVariations> AddMultiParam(
        const QString& sNewMultiVariation, const QString& sMultiVariationType, const QString& sNewVariationType,
        int nNewMode, const QString& nNewMinValue, const QString& nNewMaxValue, const QString& sNewInitialValue,
        const QString& sNewFinalValue, const QString& sNewStep, const QString& sNewMinStep,
        const QString& sNewCurrValue, const QString& sNewUnits, bool bIsFloatingPoint = false);
    // aVariationObject holds the prepared parameters (array position 1 is
    // element 0); entry 1 of each becomes one entry of the new parameter.
    std::shared_ptr<CMultiVariations> AddMultiVariationObject(
        const QString& sNewMultiVariation, const QString& sMultiVariationType,
        const std::vector<std::shared_ptr<CMultiVariations>>& aVariationObject, int nNumberofVariations,
        int nStateIndex);

    int Count() const { return MultiCollection.Count(); }
    int CountGeneralParameters() const { return GenCollection.Count(); }
    void Flush();
    // Silent when nothing is held under that key or position.
    void Remove(const QVariant& VariationToRemove);
    // An empty key gives nullptr; a key or position not held raises the
    // collection's error.
    std::shared_ptr<CGenParam> GenParamItem(const QVariant& Key) const;
    std::shared_ptr<CMultiVariations> Item(const QVariant& Key) const;

    double lNumberofEvents() const;
    // Saturates at the 32-bit limits; a failing factor is left out.
    qint32 lTotalNumberofEvents() const;

    // Test block n (sections "Test<n> ..."): into a document, or into the file
    // (replaced atomically; false with the reason when it failed).
    void SaveIni(platform::profile::ProfileDocument& document, int nNum) const;
    bool SaveIni(const QString& szFName, int nNum, QString* error = nullptr) const;
    // Empties the test and reads block n. Errors (duplicate identifiers or
    // names, numbers that do not fit, bad truth values) propagate, leaving
    // the test part-read: read into a fresh test and keep it only on success.
    void LoadIni(const platform::profile::ProfileDocument& document, int nNum, bool applyMainsFrequency = true);
    void LoadIni(const QString& szFName, int nNum, bool applyMainsFrequency = true);
    // The frequency rule once more, after the test's type was chosen and the
    // mains measured for it: a type whose FREQUENCY is the mains takes the
    // measured frequency; the AC-source types keep the operator's.
    void FollowMeasuredMains();

    QString Description() const { return description_; }
    void SetDescription(const QString& value) { description_ = value; }
    QString Status() const { return status_; }
    void SetStatus(const QString& value) { status_ = value; }
    QString COMMENTS() const { return comments_; }
    void SetCOMMENTS(const QString& value) { comments_ = value; }
    // A note of the program's (a stop's reason, a validation's remark) goes
    // after what the comment holds, on a line of its own, never in its
    // place; a note the comment already holds is not added again.
    void AddToComments(const QString& note);

    // The name is stored trimmed, and held under the key as given; a key
    // already held raises error 457.
    void AddGenParam(const QString& sName, const QString& sUnits);

    QString TestName() const { return testName_; }
    void SetTestName(const QString& value) { testName_ = value; }
    QString PulseType() const { return pulseType_; }
    void SetPulseType(const QString& value) { pulseType_ = value; }
    qint16 PulseId() const { return pulseId_; }
    void SetPulseId(qint16 value) { pulseId_ = value; }
    QString TimeElapsed() const { return timeElapsed_; }
    void SetTimeElapsed(const QString& value) { timeElapsed_ = value; }

    // Stepping: hands changed run values to ActiveEngine, advances them like
    // an odometer (position 1 fastest), sets them back to their start.
    void PULSE(qint32 lNumberofPulses = 1);
    void PulseIncrement();
    void ResetRunValues();

    // Brings every STATE parameter's start and run index into its entries.
    void ClampStateIndexes();

private:
    QString testName_;
    QString pulseType_;
    qint16 pulseId_ = 0;
    QString status_;
    QString comments_;
    QString timeElapsed_;
    QString description_;
};

// All the notes a finished test holds: its description, and the comments of
// its run on the lines after it. The report shows and prints these.
QString TestNotes(const CTestInfo& test);
