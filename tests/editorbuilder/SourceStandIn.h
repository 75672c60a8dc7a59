#pragma once

#include <QObject>
#include <QString>

namespace editortest {

// A stand-in AC source driver with the properties the editor reads.
class SourceStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SourceType MEMBER sourceType)
    Q_PROPERTY(QString MaxCurrent MEMBER maxCurrent)
public:
    QString sourceType;
    QString maxCurrent;
};

} // namespace editortest
