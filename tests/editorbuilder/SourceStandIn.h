#pragma once

#include <QObject>
#include <QString>

namespace editortest {

// A stand-in AC source driver with the one property the editor reads.
class SourceStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SourceType MEMBER sourceType)
public:
    QString sourceType;
};

} // namespace editortest
