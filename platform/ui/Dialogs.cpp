#include "platform/ui/Dialogs.h"

#include "platform/ui/NoOneToAnswer.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/ui/PrinterChoiceDialog.h"
#include "platform/ui/RememberedFolder.h"
#include "platform/ui/ShownName.h"

#include "common/RegularFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <utility>

namespace ui {
namespace {

const QString kMsgBox = QStringLiteral("MsgBox");
const QString kInputBox = QStringLiteral("InputBox");
const QString kOpenFile = QStringLiteral("OpenFile");
const QString kSaveFile = QStringLiteral("SaveFile");
const QString kAnyFile = QStringLiteral("File"); // a queued name answers either file dialog
const QString kPrinterSetup = QStringLiteral("PrinterSetup");

int ButtonSet(int buttons)
{
    return buttons & 7;
}

// The results a box with this button set can give, in button order.
QList<int> ResultsOf(int buttons)
{
    switch (ButtonSet(buttons)) {
    case vbOKCancel:
        return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
        return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
        return {vbYes, vbNo, vbCancel};
    case vbYesNo:
        return {vbYes, vbNo};
    case vbRetryCancel:
        return {vbRetry, vbCancel};
    default:
        return {vbOK};
    }
}

// What an operator closing the box without a choice would get: Cancel where
// there is one, otherwise the most cautious button.
int EscapeResult(int buttons)
{
    switch (ButtonSet(buttons)) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbAbortRetryIgnore:
        return vbAbort;
    case vbYesNo:
        return vbNo;
    default:
        return vbOK;
    }
}

bool noOneToAnswer = false;
// The box taker made last; each holds the one made before it.
BoxTaker* innermostTaker = nullptr;

// The dialogs of this file shown now, the innermost last.
QList<QPointer<QDialog>>& OpenDialogs()
{
    static QList<QPointer<QDialog>> dialogs;
    return dialogs;
}

// The dialogs that run modally now, each waiting for the operator.
int modalDialogsOpen = 0;

// Runs the dialog modally, known as open while it runs.
int ExecOpen(QDialog& dialog)
{
    OpenDialogs().append(&dialog);
    ++modalDialogsOpen;
    const auto closed = qScopeGuard([] { --modalDialogsOpen; });
    // What the operator does while the dialog waits shows its own boxes.
    const platform::EventsServedWithin ownBoxes;
    const int result = dialog.exec();
    OpenDialogs().removeAll(&dialog);
    return result;
}

} // namespace

// The calls of other programs served now, the innermost last.
static QList<CallWithoutOperator*>& CallsServed()
{
    static QList<CallWithoutOperator*> calls;
    return calls;
}

// What a box says, as "title: text"; a dialog that asks for a file or a
// printer is known by its title.
static QString BoxSays(const QString& title, const QString& text)
{
    const QString said = MessageLines(text).trimmed();
    if (title.trimmed().isEmpty())
        return said;
    return said.isEmpty() ? title.trimmed() : title.trimmed() + QStringLiteral(": ") + said;
}

// The boxes asked now, waiting for their answer, the innermost last.
static QStringList& BoxesAskedNow()
{
    static QStringList boxes;
    return boxes;
}

namespace {

// Known as waiting while it lives.
class AskedNow {
public:
    AskedNow(const QString& title, const QString& text)
        : said_(BoxSays(title, text))
    {
        BoxesAskedNow().append(said_);
        // One answered by a test's responder waits as a shown one does.
        ++modalDialogsOpen;
    }
    // A box that waits beside the program may have opened or closed
    // meanwhile: this one takes its own text out, not the last.
    ~AskedNow()
    {
        --modalDialogsOpen;
        BoxesAskedNow().removeAt(BoxesAskedNow().lastIndexOf(said_));
    }
    AskedNow(const AskedNow&) = delete;
    AskedNow& operator=(const AskedNow&) = delete;

private:
    QString said_;
};

} // namespace

// True (after keeping it for the call) when the innermost call served now
// takes the box instead of an operator. The log says what became of it
// once that is known: the call's answer, or a box shown to the operator
// after all.
bool TakenForACall(const QString& kind, const QString& title, const QString& text, int buttons, const QString& detail)
{
    CallWithoutOperator* call = CallWithoutOperator::Innermost();
    if (!call)
        return false;
    call->notShown_.append({kind, title, text, buttons, detail});
    return true;
}

namespace {

QString EffectiveTitle(const QString& title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// The name the log and the call's answer know what was asked by.
QString KindOf(Asked asked)
{
    switch (asked) {
    case Asked::MessageBox:
    case Asked::Notice: return kMsgBox;
    case Asked::InputBox: return kInputBox;
    case Asked::OpenFile: return kOpenFile;
    case Asked::SaveFile: return kSaveFile;
    case Asked::PrinterSetup: return kPrinterSetup;
    case Asked::Window: break;
    }
    return QStringLiteral("Window");
}

} // namespace

bool TakenByABoxTaker(const QString& title, const QString& prompt);

Answerer WhoAnswers(Asked asked, const QString& title, const QString& text, int buttons, const QString& detail)
{
    if (asked == Asked::MessageBox && TakenByABoxTaker(EffectiveTitle(title), text))
        return Answerer::BoxTaker;
    const QString kind = KindOf(asked);
    if (noOneToAnswer) {
        qWarning("%s", qUtf8Printable(QStringLiteral("%1 not shown, no one to answer: %2").arg(kind, text.isEmpty() ? title : text)));
        return Answerer::NoOne;
    }
    if (asked == Asked::Notice && CallWithoutOperator::Innermost()) {
        qWarning("%s", qUtf8Printable(QStringLiteral("%1 (not shown: no one at the bench reads it in a call, which "
                                                     "goes on)")
                                          .arg(BoxSays(title, text))));
        return Answerer::Call;
    }
    // A window of the program's own is the operator's, whoever asked it.
    if (asked != Asked::Window && asked != Asked::Notice && TakenForACall(kind, title, text, buttons, detail))
        return Answerer::Call;
    return Answerer::Operator;
}

namespace {

QMessageBox::StandardButton StandardButtonOf(int result)
{
    switch (result) {
    case vbCancel:
        return QMessageBox::Cancel;
    case vbAbort:
        return QMessageBox::Abort;
    case vbRetry:
        return QMessageBox::Retry;
    case vbIgnore:
        return QMessageBox::Ignore;
    case vbYes:
        return QMessageBox::Yes;
    case vbNo:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconOf(int buttons)
{
    switch (buttons & 0x70) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Centres the dialog once it is shown and has taken its final size: the
// toolkit's own placement runs before a message box sizes itself to its text.
void CentreWhenShown(QWidget* dialog, QWidget* owner)
{
    QMetaObject::invokeMethod(
        dialog, [dialog, owner = QPointer<QWidget>(owner)] { CentreOverOwner(dialog, owner); }, Qt::QueuedConnection);
}

// Gives the box its text, icon and classic buttons; returns the buttons in
// the order of ResultsOf(buttons).
QList<QAbstractButton*> SetUpMessageBox(QMessageBox& box, const QString& prompt, int buttons, const QString& detail)
{
    CentreWhenShown(&box, box.parentWidget());
    box.setIcon(IconOf(buttons));
    box.setText(MessageLines(prompt));
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    const QList<int> results = ResultsOf(buttons);
    QList<QAbstractButton*> added;
    for (int result : results)
        added.append(box.addButton(StandardButtonOf(result)));
    const int defaultIndex = (buttons & 0x300) >> 8;
    if (defaultIndex < added.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(added.at(defaultIndex)));
    // Escape closes the box only where the classic box allows it.
    const int escape = EscapeResult(buttons);
    if (escape == vbCancel || ButtonSet(buttons) == vbOKOnly)
        box.setEscapeButton(added.at(results.indexOf(escape)));
    return added;
}

int ShowMessageBox(const QString& prompt, int buttons, const QString& title, const QString& detail)
{
    QMessageBox box(QMessageBox::NoIcon, title, QString(), QMessageBox::NoButton, DialogOwner());
    const QList<QAbstractButton*> added = SetUpMessageBox(box, prompt, buttons, detail);
    ExecOpen(box);
    const int index = added.indexOf(box.clickedButton());
    return index >= 0 ? ResultsOf(buttons).at(index) : EscapeResult(buttons);
}

// A box that showed beside the program has closed: it is no longer one of
// the open dialogs, nor the box that waits (its own text goes, not the
// last: another may have opened or closed meanwhile).
void NoLongerOpen(QDialog* box, const QString& said)
{
    OpenDialogs().removeAll(box);
    OpenDialogs().removeAll(nullptr);
    BoxesAskedNow().removeAt(BoxesAskedNow().lastIndexOf(said));
}

// Opens the box without waiting for it: `closed` runs once it has closed,
// however (a button, Escape, CloseOpenDialogs, its owner going). While it
// shows it is one of the open dialogs and the box that waits.
void OpenMessageBox(const QString& prompt, int buttons, const QString& title, const QString& detail,
                    std::function<void()> closed)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, QString(), QMessageBox::NoButton, DialogOwner());
    SetUpMessageBox(*box, prompt, buttons, detail);
    const QString said = BoxSays(title, prompt);
    OpenDialogs().append(box);
    BoxesAskedNow().append(said);
    auto once = std::make_shared<std::function<void()>>(std::move(closed));
    const auto done = [box, said, once] {
        if (!*once)
            return;
        NoLongerOpen(box, said);
        std::exchange(*once, nullptr)();
    };
    QObject::connect(box, &QDialog::finished, box, [box, done] {
        done();
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, done);
    box->open();
}

// Splits "a;b" into patterns and adds the lower- and upper-case forms.
QStringList CaseFreePatterns(const QString& patterns)
{
    QStringList out;
    for (const QString& raw : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = raw.trimmed();
        if (pattern.isEmpty())
            continue;
        for (const QString& form : {pattern, pattern.toLower(), pattern.toUpper()})
            if (!out.contains(form))
                out.append(form);
    }
    return out;
}

// The description without a trailing "(...)", which Qt rebuilds from the
// patterns.
QString BareDescription(QString description)
{
    description = description.trimmed();
    if (description.endsWith(QLatin1Char(')'))) {
        const int open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
    }
    return description;
}

bool HasWildcard(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QString ShowFileDialog(bool save, const QString& title, const QString& filter, const QString& fileName)
{
    QFileDialog dialog(QApplication::activeWindow(), title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // The classic dialog shows its start name; a pattern there only filters.
    if (!fileName.isEmpty()) {
        const QFileInfo info(fileName);
        if (fileName.contains(QLatin1Char('/')))
            dialog.setDirectory(info.absolutePath());
        if (!HasWildcard(info.fileName()))
            dialog.selectFile(info.fileName());
    }
    if (ExecOpen(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString AskFile(Asked asked, const QString& title, const QString& filter, const QString& fileName)
{
    DialogRecord record;
    record.kind = KindOf(asked);
    record.prompt = filter;
    record.title = title;
    record.fileName = fileName;
    if (WhoAnswers(asked, title, QString()) != Answerer::Operator)
        return QString();
    const AskedNow waiting(title, QString());
    if (TestResponder::Instance().Answer(record))
        return record.answer;
    return ShowFileDialog(asked == Asked::SaveFile, title, filter, fileName);
}

} // namespace

namespace {

// A window the program keeps up while it works and that never takes the
// focus (a progress window). A box belongs to it while it shows: the window
// system keeps a window above the one it belongs to, so the question is not
// hidden behind the progress and takes the mouse.
QWidget* WaitingWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top->isVisible() && top->testAttribute(Qt::WA_ShowWithoutActivating) &&
            (type == Qt::Dialog || type == Qt::Tool || type == Qt::Window))
            return top;
    }
    return nullptr;
}

} // namespace

QWidget* DialogOwner()
{
    if (QWidget* waiting = WaitingWindow())
        return waiting;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QMainWindow*>(top))
            return top;
    return nullptr;
}

void CentreOverOwner(QWidget* dialog, QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : dialog->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect over = owner ? owner->frameGeometry() : area;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(over.center());
    if (area.isValid()) {
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
    }
    dialog->move(frame.topLeft());
}

QString MessageLines(const QString& prompt)
{
    QString shown = prompt;
    return shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

namespace {

DialogRecord MsgBoxRecord(const QString& prompt, int buttons, const QString& title, const QString& detail)
{
    DialogRecord record;
    record.kind = kMsgBox;
    record.prompt = prompt;
    record.title = EffectiveTitle(title);
    record.buttons = buttons;
    record.detail = detail;
    return record;
}

// Whether the box is answered without showing it (by a box taker, no one
// or a call, as logged); `result` then holds its answer.
bool MsgBoxNotShown(const DialogRecord& record, const QString& title, int& result)
{
    result = EscapeResult(record.buttons);
    return WhoAnswers(Asked::MessageBox, title, record.prompt, record.buttons, record.detail) != Answerer::Operator;
}

} // namespace

int MsgBox(const QString& prompt, int buttons, const QString& title, const QString& detail)
{
    DialogRecord record = MsgBoxRecord(prompt, buttons, title, detail);
    int result = 0;
    if (MsgBoxNotShown(record, title, result))
        return result;
    const AskedNow waiting(record.title, prompt);
    if (TestResponder::Instance().Answer(record))
        return record.answer.toInt();
    return ShowMessageBox(prompt, buttons, record.title, detail);
}

namespace {

// MsgBox that does not wait for its answer: true when the box opened, and
// `closed` then runs once it closes; false when it was answered at once.
bool OpenMsgBox(const QString& prompt, int buttons, const QString& title, const QString& detail,
                std::function<void()> closed)
{
    DialogRecord record = MsgBoxRecord(prompt, buttons, title, detail);
    int result = 0;
    if (MsgBoxNotShown(record, title, result))
        return false;
    {
        const AskedNow waiting(record.title, prompt);
        if (TestResponder::Instance().Answer(record))
            return false;
    }
    OpenMessageBox(prompt, buttons, record.title, detail, std::move(closed));
    return true;
}

} // namespace

// The box of a MsgBoxBeside while it has not been answered at once.
struct MsgBoxBeside::Open {
    DialogRecord record;
    QPointer<QMessageBox> box;
    QList<QAbstractButton*> buttons; // in the order of ResultsOf
    QString said;
    std::optional<int> closedWith; // set once it closed, however

    // Known closed, with this answer; the first close counts.
    void Closed(int result)
    {
        if (closedWith)
            return;
        closedWith = result;
        NoLongerOpen(box, said);
    }
    // Gone without a close (its owner went, or it was deleted unanswered):
    // the box is half destroyed, so it is not touched. Its entry among the
    // open dialogs turns null and goes at the next clean-up.
    void Gone()
    {
        if (closedWith)
            return;
        closedWith = EscapeResult(record.buttons);
        BoxesAskedNow().removeAt(BoxesAskedNow().lastIndexOf(said));
    }
    int ButtonPressed() const
    {
        const int index = box ? static_cast<int>(buttons.indexOf(box->clickedButton())) : -1;
        return index >= 0 ? ResultsOf(record.buttons).at(index) : EscapeResult(record.buttons);
    }
};

MsgBoxBeside::MsgBoxBeside(const QString& prompt, int buttons, const QString& title, const QString& detail)
{
    DialogRecord record = MsgBoxRecord(prompt, buttons, title, detail);
    if (MsgBoxNotShown(record, title, answeredAtOnce_))
        return;
    open_ = std::make_unique<Open>();
    Open* open = open_.get();
    open->record = std::move(record);
    open->said = BoxSays(open->record.title, prompt);
    auto* box = new QMessageBox(QMessageBox::NoIcon, open->record.title, QString(), QMessageBox::NoButton,
                                DialogOwner());
    open->box = box;
    open->buttons = SetUpMessageBox(*box, prompt, buttons, detail);
    OpenDialogs().append(box);
    BoxesAskedNow().append(open->said);
    QObject::connect(box, &QDialog::finished, box, [open] { open->Closed(open->ButtonPressed()); });
    QObject::connect(box, &QObject::destroyed, [open] { open->Gone(); });
    // Modal from the start, as Answer() runs it: the window behind takes no
    // input meanwhile.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

MsgBoxBeside::~MsgBoxBeside()
{
    if (open_ && open_->box)
        delete open_->box.data();
}

int MsgBoxBeside::Answer()
{
    if (!open_)
        return answeredAtOnce_;
    Open& open = *open_;
    if (open.closedWith)
        return *open.closedWith;
    if (TestResponder::Instance().IsInstalled()) {
        {
            // Waits from here on, as a shown box does.
            const AskedNow waiting(open.record.title, open.record.prompt);
            TestResponder::Instance().Answer(open.record);
        }
        const int result = open.record.answer.toInt();
        open.Closed(result);
        delete open.box.data();
        return result;
    }
    ExecOpen(*open.box);
    return open.closedWith.value_or(EscapeResult(open.record.buttons));
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    DialogRecord record;
    record.kind = kInputBox;
    record.prompt = prompt;
    record.title = EffectiveTitle(title);
    if (WhoAnswers(Asked::InputBox, title, prompt) != Answerer::Operator)
        return QString();
    const AskedNow waiting(record.title, prompt);
    if (TestResponder::Instance().Answer(record))
        return record.answer;

    QWidget* owner = DialogOwner();
    QInputDialog dialog(owner);
    CentreWhenShown(&dialog, owner);
    dialog.setWindowTitle(record.title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    if (ExecOpen(dialog) != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

QString GetOpenFile(const QString& title, const QString& filter, const QString& fileName)
{
    return AskFile(Asked::OpenFile, title, filter, fileName);
}

QString GetSaveFile(const QString& title, const QString& filter, const QString& fileName)
{
    return AskFile(Asked::SaveFile, title, filter, fileName);
}

QStringList QtNameFilters(const QString& classicFilter)
{
    QStringList out;
    const QStringList parts = classicFilter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = CaseFreePatterns(parts.at(i + 1));
        if (patterns.isEmpty())
            continue;
        QString description = BareDescription(parts.at(i));
        if (!description.isEmpty())
            description += QLatin1Char(' ');
        out.append(description + QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return out;
}

namespace {

PrinterSetupChoice& LastChoice()
{
    static PrinterSetupChoice choice;
    return choice;
}

bool& TextFileOffered()
{
    static bool offered = true;
    return offered;
}

} // namespace

void OfferPrintToTextFile(bool offered) { TextFileOffered() = offered; }

bool PrinterSetupDialog(QPrinter* printer, const QString& title)
{
    DialogRecord record;
    record.kind = kPrinterSetup;
    record.title = EffectiveTitle(title);
    PrinterSetupChoice choice = LastChoice();
    if (WhoAnswers(Asked::PrinterSetup, record.title, QString()) != Answerer::Operator)
        return false;
    const AskedNow waiting(record.title, QString());
    if (TestResponder::Instance().Answer(record)) {
        // An accepted answer reads "1;copies;print-to-file;pdf-file;printer".
        if (record.answer.isEmpty())
            return false;
        const QStringList fields = record.answer.split(QLatin1Char(';'));
        choice.copies = fields.value(1, QStringLiteral("1")).toInt();
        choice.printToFile = fields.value(2) == QLatin1String("1");
        choice.pdfFile = fields.value(3);
        choice.printerName = fields.value(4);
    } else {
        const QString current = choice.pdfFile.isEmpty() ? choice.printerName : PrinterChoiceDialog::PdfEntry();
        QWidget* owner = DialogOwner();
        PrinterChoiceDialog dialog(QPrinterInfo::availablePrinterNames(), current, owner);
        dialog.setWindowTitle(record.title);
        dialog.SetCopies(std::max(1, choice.copies));
        dialog.SetPrintToTextFile(choice.printToFile);
        dialog.SetPrintToTextFileOffered(TextFileOffered());
        CentreWhenShown(&dialog, owner);
        if (ExecOpen(dialog) != QDialog::Accepted)
            return false;
        choice.copies = dialog.Copies();
        choice.printToFile = dialog.PrintToTextFile();
        choice.printerName = dialog.PrinterName();
        choice.pdfFile.clear();
        // A report written to a text file goes to no printer: no PDF file is
        // asked for it. A printout that ignores the box still needs one.
        if (dialog.PdfChosen() && !(choice.printToFile && TextFileOffered())) {
            // The printouts' own folder: a report or test file chosen
            // meanwhile does not move it.
            const QString last = LastChoice().pdfFile;
            QString pdf = GetSaveFile(QStringLiteral("Print to PDF File"), QStringLiteral("PDF Document (*.pdf)|*.pdf"),
                                      PrintoutFolder().StartName(last.isEmpty() ? QStringLiteral("*.pdf")
                                                                                : QFileInfo(last).fileName()));
            if (pdf.isEmpty())
                return false;
            if (QFileInfo(pdf).suffix().isEmpty())
                pdf += QStringLiteral(".pdf");
            choice.pdfFile = pdf;
        }
    }
    // A PDF is written beside its name and renamed into place, which would
    // turn a FIFO, device or folder of that name into a file.
    QString notAFile;
    if (!choice.pdfFile.isEmpty() && !regularfile::MayWriteFile(choice.pdfFile, &notAFile)) {
        MsgBox(QStringLiteral("The file %1 cannot be written: %2.").arg(ShownName(choice.pdfFile), notAFile),
               vbExclamation | vbOKOnly, QStringLiteral("Print to PDF File"), FullNames({choice.pdfFile}));
        return false;
    }
    LastChoice() = choice;
    PrintoutFolder().Remember(choice.pdfFile);
    if (printer) {
        // The caller repeats the printout for each copy.
        printer->setCopyCount(1);
        if (!choice.pdfFile.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(choice.pdfFile);
        } else {
            printer->setOutputFormat(QPrinter::NativeFormat);
            printer->setOutputFileName(QString());
            if (!choice.printerName.isEmpty())
                printer->setPrinterName(choice.printerName);
        }
    }
    return true;
}

PrinterSetupChoice LastPrinterSetup()
{
    return LastChoice();
}

void SetNoOneToAnswer(bool noOne)
{
    noOneToAnswer = noOne;
    if (noOne)
        CloseOpenDialogs();
}

int ModalDialogsOpen()
{
    return modalDialogsOpen;
}

void CloseOpenDialogs()
{
    // Innermost first: each returns as its Cancel would make it.
    const QList<QPointer<QDialog>> open = OpenDialogs();
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        if (*it)
            (*it)->reject();
}

int ExecWindow(QDialog& window)
{
    const QString title = window.windowTitle().isEmpty() ? window.objectName() : window.windowTitle();
    if (WhoAnswers(Asked::Window, title, QString()) != Answerer::Operator)
        return QDialog::Rejected;
    return ExecOpen(window);
}

bool NoOneToAnswer()
{
    return noOneToAnswer;
}

BoxTaker::BoxTaker(Take take)
    : outer_(innermostTaker)
    , depth_(platform::EventsServedWithin::Depth())
    , take_(std::move(take))
{
    innermostTaker = this;
}

BoxTaker::~BoxTaker()
{
    // Takers end in the order they were made, innermost first.
    innermostTaker = outer_;
}

// Only the takers made since the events now served began are asked: those
// made before belong to the code the events were served within. Takers end
// innermost first, so those of one depth come first in the chain.
bool TakenByABoxTaker(const QString& title, const QString& prompt)
{
    const int depth = platform::EventsServedWithin::Depth();
    for (BoxTaker* taker = innermostTaker; taker && taker->depth_ >= depth; taker = taker->outer_)
        if (taker->take_ && taker->take_(title, prompt))
            return true;
    return false;
}

CallWithoutOperator::CallWithoutOperator()
{
    CallsServed().append(this);
}

CallWithoutOperator::~CallWithoutOperator()
{
    CallsServed().removeAll(this);
    for (const Box& box : notShown_)
        qWarning("%s", qUtf8Printable(QStringLiteral("%1 not shown, the call answers with it: %2")
                                          .arg(box.kind, BoxSays(box.title, box.text))));
}

CallWithoutOperator* CallWithoutOperator::Innermost()
{
    return CallsServed().isEmpty() ? nullptr : CallsServed().constLast();
}

QStringList CallWithoutOperator::NotShown() const
{
    QStringList said;
    for (const Box& box : notShown_)
        said.append(BoxSays(box.title, box.text));
    return said;
}

// The boxes a call shows the operator, and what runs once the last closed.
struct CallWithoutOperator::Shown {
    QList<Box> waiting; // not opened yet, in their order
    bool open = false;
    std::function<void()> closed;
};

void CallWithoutOperator::ShowNotShownToTheOperator()
{
    if (!shown_)
        shown_ = std::make_shared<Shown>();
    for (const Box& box : notShown_)
        if (box.kind == kMsgBox)
            qWarning("%s", qUtf8Printable(QStringLiteral("%1 shown to the operator, the call answers once it has "
                                                         "closed: %2")
                                              .arg(box.kind, BoxSays(box.title, box.text))));
    shown_->waiting.append(std::exchange(notShown_, {}));
    if (!shown_->open)
        ShowNext(shown_);
}

void CallWithoutOperator::ShowNext(const std::shared_ptr<Shown>& shown)
{
    shown->open = false;
    {
        // The boxes are the operator's, whichever call is served when the
        // one before closes.
        const AskedOfTheOperator operatorsBoxes;
        while (!shown->open && !shown->waiting.isEmpty()) {
            const Box box = shown->waiting.takeFirst();
            shown->open = box.kind == kMsgBox
                && OpenMsgBox(box.text, box.buttons, box.title, box.detail, [shown] { ShowNext(shown); });
        }
    }
    if (!shown->open && shown->closed)
        std::exchange(shown->closed, nullptr)();
}

void CallWithoutOperator::WhenShownClosed(std::function<void()> closed)
{
    if (shown_ && shown_->open)
        shown_->closed = std::move(closed);
    else
        closed();
}

// The call takes no box while the operator is asked; a call served while
// the box waits takes its own.
AskedOfTheOperator::AskedOfTheOperator()
    : call_(CallWithoutOperator::Innermost())
{
    if (call_)
        CallsServed().removeAll(call_);
}

AskedOfTheOperator::~AskedOfTheOperator()
{
    if (call_)
        CallsServed().append(call_);
}

QString WaitingBox()
{
    return BoxesAskedNow().isEmpty() ? QString() : BoxesAskedNow().constLast();
}

void DoEvents()
{
    const platform::EventsServedWithin ownBoxes;
    QCoreApplication::processEvents();
}

void DoEventsExceptInput()
{
    const platform::EventsServedWithin ownBoxes;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------------------

TestResponder& TestResponder::Instance()
{
    static TestResponder responder;
    return responder;
}

void TestResponder::Install()
{
    installed_ = true;
}

void TestResponder::Uninstall()
{
    installed_ = false;
}

bool TestResponder::IsInstalled() const
{
    return installed_;
}

void TestResponder::QueueMsgBoxResult(int result)
{
    queue_.append({kMsgBox, QString::number(result)});
}

void TestResponder::QueueInput(const QString& text)
{
    queue_.append({kInputBox, text});
}

void TestResponder::QueueFileName(const QString& path)
{
    queue_.append({kAnyFile, path});
}

void TestResponder::QueuePrinterSetup(bool accepted, int copies, bool printToFile, const QString& pdfFile)
{
    queue_.append({kPrinterSetup, accepted ? QStringLiteral("1;%1;%2;%3")
                                                 .arg(copies)
                                                 .arg(printToFile ? 1 : 0)
                                                 .arg(pdfFile)
                                           : QString()});
}

const QList<DialogRecord>& TestResponder::Shown() const
{
    return shown_;
}

int TestResponder::Pending() const
{
    return static_cast<int>(queue_.size());
}

void TestResponder::Clear()
{
    queue_.clear();
    shown_.clear();
}

void TestResponder::SetUnexpectedHandler(std::function<void(const DialogRecord&)> handler)
{
    unexpected_ = std::move(handler);
}

bool TestResponder::Answer(DialogRecord& record)
{
    if (!installed_)
        return false;

    const bool isFile = record.kind == kOpenFile || record.kind == kSaveFile;
    bool fits = false;
    if (!queue_.isEmpty()) {
        const Queued& next = queue_.constFirst();
        if (record.kind == kMsgBox)
            fits = next.kind == kMsgBox && ResultsOf(record.buttons).contains(next.answer.toInt());
        else if (isFile)
            fits = next.kind == kAnyFile;
        else
            fits = next.kind == record.kind;
    }

    if (fits) {
        record.answer = queue_.takeFirst().answer;
        shown_.append(record);
        return true;
    }

    // Not expected (nothing queued, or an answer this dialog cannot give):
    // leave the queue as it is, so the test's own check of Pending() shows
    // the mismatch too, and close the dialog as Cancel would.
    record.answer = record.kind == kMsgBox ? QString::number(EscapeResult(record.buttons)) : QString();
    shown_.append(record);
    if (unexpected_)
        unexpected_(record);
    return true;
}

} // namespace ui
