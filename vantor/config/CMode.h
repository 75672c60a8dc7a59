#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One mode of a test-type parameter: its key, the text of its option button
// and its number.
class CMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant DisplayName READ DisplayNameValue WRITE SetDisplayName)
    Q_PROPERTY(QVariant ModeName READ ModeNameValue WRITE SetModeName)
    Q_PROPERTY(QVariant ModeIndex READ ModeIndexValue WRITE SetModeIndex)

public:
    QString DisplayName() const { return displayName_; }
    void SetDisplayName(const QVariant& value);
    QString ModeName() const { return modeName_; }
    void SetModeName(const QVariant& value);
    qint16 ModeIndex() const { return modeIndex_; }
    // Any value converted to a whole number (13 for no number, 6 outside
    // the 16-bit range; the index stays as it was then).
    void SetModeIndex(const QVariant& value);

private:
    QVariant DisplayNameValue() const { return displayName_; }
    QVariant ModeNameValue() const { return modeName_; }
    QVariant ModeIndexValue() const { return modeIndex_; }

    QString displayName_;
    QString modeName_;
    qint16 modeIndex_ = 0;
};
