#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class SequencerControl;

// The sequencer window: it hosts the outside sequencer control, which keeps
// and plays sequences of test files, and does in the main window what the
// control's events ask: load a test file into the editor, load one and run
// it, or stop the running test. Without the control the window says so
// once; its entries then do nothing.
class frmSequencer : public QMainWindow {
    Q_OBJECT

public:
    explicit frmSequencer(QWidget* parent = nullptr);
    ~frmSequencer() override;

    // The hosted control; null when it could not be created.
    SequencerControl* TestSequencer1() const { return control_.get(); }
    // The control's report flag; False without the control.
    bool SequencerReportFlag();

    // Menu "&File"
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuAdd = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuExit = nullptr;

    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuAdd_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuExit_Click();

    // The control's events.
    void TestSequencer1_EditTestFile(const QString& fileName);
    void TestSequencer1_RunTestFile(const QString& fileName);
    void TestSequencer1_StopTestRequest();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenu();
    void ResizeHandler();
    // Runs one handler step; an error of the control or of a load is shown
    // and ends the sequencer's test.
    template <typename Step>
    void Guarded(Step&& step);

    std::unique_ptr<SequencerControl> control_;
};

// The sequencer window, loaded hidden when it is not loaded yet.
frmSequencer* LoadSequencer();
// Opens the sequencer window beside the main window, modeless.
void ShowSequencer();
