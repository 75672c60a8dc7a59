#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QWidget;

// The sequencer control the sequencer window hosts: an outside control
// created by its ProgID "Sequencer.TestSequencer" and reached by member name.
// This system relies only on these calls, one truth property and the three
// events; the control's sequences, files and editing are its own.
class SequencerControl : public QObject {
    Q_OBJECT

public:
    // Creates the control inside `host` (error 429 when it is not
    // installed).
    explicit SequencerControl(QWidget* host);
    ~SequencerControl() override;

    void NewSequence();
    void OpenSequence(const QString& fileName);
    void OpenSequence(const QString& fileName, bool add);
    void SaveSequence(const QString& fileName);
    void ArrangeSequencer();
    bool SequencerReportFlag();
    // Places the control in its host (twips).
    void Place(int leftTwips, int topTwips, int widthTwips, int heightTwips);
    // The control itself (its widget when it is one).
    QObject* Object() const { return control_.get(); }

signals:
    void EditTestFile(const QString& fileName);
    void RunTestFile(const QString& fileName);
    void StopTestRequest();

private:
    void ConnectEvent(const char* event, const char* handler);

    std::shared_ptr<QObject> control_;
};
