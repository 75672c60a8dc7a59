#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::printer {
class Printer;
}
namespace platform::profile {
class ProfileDocument;
}

// One coil of the bench's coil database. Every field is held as the text
// that was read or typed; numbers are converted only where they are used.
class CCoil {
public:
    // Prints the coil's four report lines (name, description, factor,
    // switch setting) on the printer, or into the open text file when
    // nFileNum is above 0. The last line is left open for the caller.
    void PrintInfo(platform::printer::Printer* printerObject, qint16 nFileNum, int unused = 0) const;

    // Writes the nine test-file keys into that section of that file. Returns
    // false (with the reason in `error`) when the file could not be written.
    // The test number is not used.
    bool SaveIni(const QString& fileName, const QString& sectionName, int testNumber = 0,
                 QString* error = nullptr) const;
    // The same keys into a document that a whole-file save writes at once.
    void SaveIni(platform::profile::ProfileDocument& document, const QString& sectionName,
                 int testNumber = 0) const;

    // Reads the nine test-file keys of that section; a missing key gives an
    // empty field. The test number is not used.
    void LoadIni(const QString& fileName, const QString& sectionName, int testNumber = 0);
    void LoadIni(const platform::profile::ProfileDocument& document, const QString& sectionName,
                 int testNumber = 0);
    // The first of the nine keys that section lacks; empty when it holds
    // them all.
    static QString MissingKey(const platform::profile::ProfileDocument& document, const QString& sectionName);

    QString CoilName() const { return coilName_; }
    void SetCoilName(const QString& value) { coilName_ = value; }
    QString Description() const { return description_; }
    void SetDescription(const QString& value) { description_ = value; }
    QString CoilFactor() const { return coilFactor_; }
    void SetCoilFactor(const QString& value) { coilFactor_ = value; }
    QString MaxContinuousFieldStrength() const { return maxContinuousFieldStrength_; }
    void SetMaxContinuousFieldStrength(const QString& value) { maxContinuousFieldStrength_ = value; }
    QString MaxBurstFieldStrength() const { return maxBurstFieldStrength_; }
    void SetMaxBurstFieldStrength(const QString& value) { maxBurstFieldStrength_ = value; }
    QString SwitchSetting() const { return switchSetting_; }
    void SetSwitchSetting(const QString& value) { switchSetting_ = value; }
    QString EstimatedImpedance() const { return estimatedImpedance_; }
    void SetEstimatedImpedance(const QString& value) { estimatedImpedance_ = value; }
    QString CoilID() const { return coilID_; }
    void SetCoilID(const QString& value) { coilID_ = value; }
    QString MinFieldStrength() const { return minFieldStrength_; }
    void SetMinFieldStrength(const QString& value) { minFieldStrength_ = value; }

private:
    QString coilName_;
    QString description_;
    QString coilFactor_;
    QString maxContinuousFieldStrength_;
    QString maxBurstFieldStrength_;
    QString switchSetting_;
    QString estimatedImpedance_;
    QString coilID_;
    QString minFieldStrength_;
};
