#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVariant>

// The stand-in sequencer control: a list of test files that records every
// call the sequencer window makes and raises its events when a test asks.
//   Calls       the calls received, in order ("OpenSequence(,true)", ...)
//   Flag        the value SequencerReportFlag reads
//   FailCalls   when True every call raises an automation error
class TestSequencer : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(bool SequencerReportFlag READ SequencerReportFlag)
    Q_PROPERTY(QStringList Calls READ Calls)
    Q_PROPERTY(bool Flag READ Flag WRITE SetFlag)
    Q_PROPERTY(bool FailCalls READ FailCalls WRITE SetFailCalls)

public:
    TestSequencer();

    Q_INVOKABLE void NewSequence();
    Q_INVOKABLE void OpenSequence(const QString& fileName);
    Q_INVOKABLE void OpenSequence(const QString& fileName, bool add);
    Q_INVOKABLE void SaveSequence(const QString& fileName);
    Q_INVOKABLE void ArrangeSequencer();
    bool SequencerReportFlag();

    QStringList Calls() const { return calls_; }
    bool Flag() const { return flag_; }
    void SetFlag(bool flag) { flag_ = flag; }
    bool FailCalls() const { return failCalls_; }
    void SetFailCalls(bool fail) { failCalls_ = fail; }

    // What the operator's play, edit and stop would raise.
    Q_INVOKABLE void PlayFile(const QString& fileName);
    Q_INVOKABLE void EditFile(const QString& fileName);
    Q_INVOKABLE void RequestStop();

signals:
    void EditTestFile(const QString& fileName, const QVariant& entry);
    void RunTestFile(const QString& fileName, const QVariant& entry);
    void StopTestRequest();

private:
    void Record(const QString& call);

    QStringList calls_;
    bool flag_ = false;
    bool failCalls_ = false;
};
