#pragma once

#include <QObject>

// A stand-in for a driver's count of the lines it sent and of what its
// instrument's last answer proves, as the links read them.
class CountingDriver : public QObject {
    Q_OBJECT
    Q_PROPERTY(int LinesSent MEMBER linesSent)
    Q_PROPERTY(int LastLineAnswered MEMBER lastLineAnswered)
    Q_PROPERTY(int LastAnswerConfirmsFrom MEMBER answerConfirmsFrom)

public:
    int linesSent = 0;
    int lastLineAnswered = 0;
    int answerConfirmsFrom = 1;
};
