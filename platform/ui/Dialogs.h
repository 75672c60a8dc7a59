#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// Modal message boxes, the input box and the file dialogs, with the classic
// flags and results, and the responder that answers them in tests.
namespace ui {

enum MsgBoxStyle {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbApplicationModal = 0,
    vbSystemModal = 4096,
};

enum MsgBoxResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Shows a modal message box (plain text) and returns the button pressed.
// An empty title shows the application's name. A detail, when given, is
// shown on request below the text, where it can be selected and copied.
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString(),
           const QString& detail = QString());

// MsgBox in two halves: the box opens when made, and the program goes on
// while it shows (in waits that serve no events the operator cannot answer
// it yet); Answer() then waits for it as MsgBox does. A box taker, a call or
// no one to answer answers it at once, as MsgBox, and opens nothing. While
// it shows it is one of the open dialogs and the box that waits; the test's
// responder is asked only by Answer().
class MsgBoxBeside {
public:
    explicit MsgBoxBeside(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString(),
                          const QString& detail = QString());
    // Closes the box if it is still open.
    ~MsgBoxBeside();
    MsgBoxBeside(const MsgBoxBeside&) = delete;
    MsgBoxBeside& operator=(const MsgBoxBeside&) = delete;

    // The button pressed. A box taken down meanwhile (CloseOpenDialogs, its
    // owner going) gives what closing it without a choice gives and asks no
    // one; one the operator closed meanwhile gives that button.
    int Answer();

private:
    struct Open;
    int answeredAtOnce_ = 0;
    std::unique_ptr<Open> open_; // null when answered at once
};

// The text a message box shows: CR LF, a lone CR and a lone LF each break
// the line (the prompt itself, as tests see it, stays as given).
QString MessageLines(const QString& prompt);

// The window a box belongs to: a visible window shown without taking the
// focus (a progress window), so the box comes above it; else the active
// window, else the program's first visible main window (nullptr when there
// is none).
QWidget* DialogOwner();
// Puts a shown dialog in the middle of its owner (or of the screen when it has
// none), kept inside the screen's free area.
void CentreOverOwner(QWidget* dialog, QWidget* owner);

// Asks for a line of text; Cancel returns an empty text.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());

// The common file dialog. `filter` is in the classic form
// "Test Files (*.PLS)|*.PLS"; patterns match without regard to letter case.
// The chosen path keeps its case; Cancel returns an empty text.
QString GetOpenFile(const QString& title, const QString& filter, const QString& fileName = QString());
QString GetSaveFile(const QString& title, const QString& filter, const QString& fileName = QString());

// The Qt name filters of a classic filter: "Test Files (*.PLS)|*.PLS" gives
// "Test Files (*.PLS *.pls)". Each pattern is given in its own, lower and
// upper case, since file names on this system are case-sensitive.
QStringList QtNameFilters(const QString& classicFilter);

// What the operator chose in the printer set-up dialog: the number of
// copies (as the printer reports it, 0 possible), whether the box that
// prints a report as a text file was ticked, and where printouts go: a PDF
// file when pdfFile is set, else the print queue printerName (empty: the
// system's default).
struct PrinterSetupChoice {
    int copies = 1;
    bool printToFile = false;
    QString pdfFile;
    QString printerName;
};

// The printer set-up dialog for this printer (a null printer: the dialog's
// own): the system's print queues as Qt's printer support finds them, and a
// PDF file, whose name is asked after OK. Returns false on Cancel. On OK the
// choice becomes the one LastPrinterSetup gives and the printer prints to
// the chosen queue or PDF file, at one copy, since the caller repeats the
// printout for each copy.
bool PrinterSetupDialog(QPrinter* printer, const QString& title = QString());
// Whether the next printer set-up dialogs offer the box that prints a report
// as a text file (on at start). With the box offered and ticked, a PDF file
// chosen is not asked for: nothing goes to the printer. Not offered, the box
// is hidden and its last state kept for the next report.
void OfferPrintToTextFile(bool offered);

// The choice of the last accepted printer dialog (one copy, no file before
// the first): like the printer's copies and the dialog's flags, it stays
// from one use to the next.
PrinterSetupChoice LastPrinterSetup();

// Handles pending window events once.
void DoEvents();
// The same without the user's input (keys, mouse), which waits in the queue
// for its turn: a handler of a key that let the next key in first would put
// the typed characters out of order.
void DoEventsExceptInput();

// What a test saw of one dialog.
struct DialogRecord {
    QString kind; // "MsgBox", "InputBox", "OpenFile", "SaveFile", "PrinterSetup"
    QString prompt;
    QString title;
    int buttons = 0;
    QString answer; // the result as text ("1", "6", the text, the path)
    QString fileName; // file dialogs: the name the dialog opened with (prompt holds the filter)
    QString detail;   // message boxes: the detail shown on request
};

// In tests every dialog is answered from a queue instead of being shown.
// A dialog with no queued answer is recorded, reported through the
// unexpected-dialog hook (the test main makes it a test failure) and
// answered with Cancel (or OK when the box has only OK), so a test never
// hangs on a box.
class TestResponder {
public:
    static TestResponder& Instance();

    void Install();   // from now on dialogs are answered here
    void Uninstall(); // dialogs are shown again
    bool IsInstalled() const;

    void QueueMsgBoxResult(int result);
    void QueueInput(const QString& text);
    void QueueFileName(const QString& path); // empty: Cancel
    // false: Cancel; on OK the copies, the print-to-file box and the PDF
    // file (empty: the printer) as given.
    void QueuePrinterSetup(bool accepted, int copies = 1, bool printToFile = false,
                           const QString& pdfFile = QString());

    // Everything answered so far, oldest first; and the number still queued.
    const QList<DialogRecord>& Shown() const;
    int Pending() const;
    void Clear(); // forgets the records and the queue

    void SetUnexpectedHandler(std::function<void(const DialogRecord&)> handler);

    // Used by the dialog functions.
    bool Answer(DialogRecord& record);

private:
    TestResponder() = default;
    struct Queued {
        QString kind;
        QString answer;
    };
    bool installed_ = false;
    QList<Queued> queue_;
    QList<DialogRecord> shown_;
    std::function<void(const DialogRecord&)> unexpected_;
};

} // namespace ui
