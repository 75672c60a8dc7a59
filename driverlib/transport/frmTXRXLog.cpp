/*
 * Keeps the library's communications log in one list window and passes lines to an outside viewer
 * over a TCP link. LogTheCommands formats a transport's line and adds it to the window, which
 * Instance creates on demand. LogtoMirtel sends through frmCommsControl instead, calls
 * InitialiseMirtel32 when nobody is connected, and falls back to the same window when the link
 * fails. The window pointer and the viewer's process id are shared file-level variables without a
 * lock, and widgets are involved, so calls belong on the GUI thread.
 */
#include "driverlib/transport/frmTXRXLog.h"

#include "common/VbError.h"
#include "driverlib/transport/frmCommsControl.h"
#include "platform/gpib/Ni488.h"
#include "platform/printer/Printer.h"
#include "platform/profile/IniRoutines.h"
#include "platform/ui/Dialogs.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>

#include <signal.h>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kLineCap = 32000;
constexpr int kLinkLineLimit = 500;

// Integer division drops the remainder: 200 twips give 13 pixels, 1000 give 66.
int Px(int twips)
{
    return twips / kTwipsPerPixel;
}

// The one log window of the library; cleared when the window closes, so
// the next line creates a fresh one.
frmTXRXLog* currentWindow = nullptr;

// The last viewer the library started (0: none yet).
qint64 viewerPid = 0;

// Signal 0 delivers nothing and only asks whether the process can be signalled. Ids of 0 and below
// are refused first, because kill would take them for process groups.
bool ProcessAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // An ended viewer nobody has reaped yet is no viewer.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Without a readable stat entry the answer of kill stands.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The command name sits in parentheses and may itself contain ")" or spaces, so the last ")"
    // is the one to trust. The state letter follows one space later: in "42 (mirtel) S 1" the
    // bracket is at 10 and the S at 12. Text too short to hold a state counts as alive.
    const qsizetype close = fields.lastIndexOf(')');
    return close < 0 || close + 2 >= fields.size() || (fields.at(close + 2) != 'Z' && fields.at(close + 2) != 'X');
}

// The viewer's window stands for its process here: while the process lives
// its window counts as found.
qint32 ViewerHandle()
{
    return ProcessAlive(viewerPid) ? static_cast<qint32>(viewerPid) : 0;
}

void ShowAndAdd(const QString& line)
{
    frmTXRXLog* window = frmTXRXLog::Instance();
    if (!window->isVisible())
        window->show();
    window->AddLine(line);
}

} // namespace

frmTXRXLog::frmTXRXLog(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmTXRXLog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Communications Log"));
    resize(Px(7785), Px(3930));

    cmdClear_ = new QPushButton(QStringLiteral("Clear"), this);
    cmdClear_->setObjectName(QStringLiteral("cmdClear"));
    cmdClear_->setGeometry(Px(120), Px(120), Px(1215), Px(375));
    connect(cmdClear_, &QPushButton::clicked, this, &frmTXRXLog::cmdClear_Click);

    cmdPrint_ = new QPushButton(QStringLiteral("Print"), this);
    cmdPrint_->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint_->setGeometry(Px(1455), Px(120), Px(1215), Px(375));
    connect(cmdPrint_, &QPushButton::clicked, this, &frmTXRXLog::cmdPrint_Click);

    lstTXRX_ = new QListWidget(this);
    lstTXRX_->setObjectName(QStringLiteral("lstTXRX"));
    // The default window is 519 by 262 pixels, which leaves the list 506 by 196. resizeEvent uses
    // the same two margins, so change them together.
    lstTXRX_->setGeometry(Px(120), Px(570), width() - Px(200), height() - Px(1000));
    lstTXRX_->setUniformItemSizes(true);
    // Which GPIB driver the calls reach, as chosen at start-up.
    const QString gpibLine = gpib::GpibDriverLine();
    if (!gpibLine.isEmpty())
        lstTXRX_->addItem(gpibLine);

    // A window constructed directly also becomes the current one, but it does not displace one
    // already registered.
    if (!currentWindow)
        currentWindow = this;
}

// Covers a window deleted without being closed. The comparison keeps an old window from clearing
// the pointer to its successor.
frmTXRXLog::~frmTXRXLog()
{
    if (currentWindow == this)
        currentWindow = nullptr;
}

frmTXRXLog* frmTXRXLog::Existing()
{
    return currentWindow;
}

// The window deletes itself on closing, so fetch the pointer anew for each use rather than keeping
// it.
frmTXRXLog* frmTXRXLog::Instance()
{
    if (!currentWindow)
        currentWindow = new frmTXRXLog();
    return currentWindow;
}

QStringList frmTXRXLog::Lines() const
{
    QStringList lines;
    lines.reserve(lstTXRX_->count());
    for (int row = 0; row < lstTXRX_->count(); ++row)
        lines << lstTXRX_->item(row)->text();
    return lines;
}

void frmTXRXLog::AddLine(const QString& line)
{
    lstTXRX_->addItem(line);
    lstTXRX_->setCurrentRow(lstTXRX_->count() - 1);
}

void frmTXRXLog::cmdClear_Click()
{
    lstTXRX_->clear();
}

void frmTXRXLog::cmdPrint_Click()
{
    const QStringList lines = Lines();
    try {
        auto& printer = platform::printer::SystemPrinter();
        // One Print per line, and EndDoc only after the last. A VbError on the way skips the rest
        // and ends in the message box.
        for (const QString& line : lines)
            printer.Print(line);
        printer.EndDoc();
    } catch (const VbError& error) {
        ui::MsgBox(QStringLiteral("The log could not be printed: %1").arg(error.Description()),
                   ui::vbExclamation, windowTitle());
    }
}

void frmTXRXLog::Command1_Click()
{
    InitialiseMirtel32();
}

void frmTXRXLog::comRS232_OnComm(int)
{
}

void frmTXRXLog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A window too small for the list keeps the list's last size.
    const int listWidth = width() - Px(200);
    const int listHeight = height() - Px(1000);
    // Width and height are judged apart: at 40 pixels high the list height would be -26 and is
    // left alone, while a new width still applies.
    if (listWidth >= 0)
        lstTXRX_->resize(listWidth, lstTXRX_->height());
    if (listHeight >= 0)
        lstTXRX_->resize(lstTXRX_->width(), listHeight);
}

void frmTXRXLog::closeEvent(QCloseEvent* event)
{
    // The lines go with the window; the next line opens a new one.
    if (currentWindow == this)
        currentWindow = nullptr;
    // Deletion on close comes later through the event loop, so the pointer had to be cleared above
    // or Instance could hand out a dying window.
    QWidget::closeEvent(event);
}

QString LogDirectionWord(const QString& direction)
{
    if (direction == QLatin1String("IN"))
        return QStringLiteral(" RX <<");
    if (direction == QLatin1String("RETRY"))
        return QStringLiteral(" RETRY ");
    return QStringLiteral("TX >>");
}

QString FormatLogLine(double lineNumber, const QString& transportWord, const QString& text,
                      const QString& resourceName, const QString& instrumentLabel,
                      const QString& direction)
{
    const QString six(6, QLatin1Char(' '));
    return QLatin1Char('[') + QString::number(static_cast<qint64>(lineNumber)) + QLatin1Char(']')
        + QString(10, QLatin1Char(' ')) + LogDirectionWord(direction) + six + transportWord + six
        + (instrumentLabel.isEmpty() ? resourceName : instrumentLabel) + six + text;
}

void LogTheCommands(bool logOn, const QString& transportWord, const QString& text,
                    const QString& resourceName, const QString& instrumentLabel,
                    const QString& direction)
{
    // Tested before Instance, so a transport with its log off never creates the window.
    if (!logOn)
        return;
    SkipOnError([&] {
        frmTXRXLog* window = frmTXRXLog::Instance();
        QListWidget* list = window->lstTXRX();
        // The number is the row count before adding, so an emptied list starts again at [0].
        double lineNumber = list->count();
        // The test is "greater than": the line numbered 32000 is still added, and the next one
        // finds 32001 rows, clears them all and becomes [0].
        if (lineNumber > kLineCap) {
            list->clear();
            lineNumber = 0;
        }
        const QString line = FormatLogLine(lineNumber, transportWord, text, resourceName,
                                           instrumentLabel, direction);
        if (!window->isVisible())
            window->show();
        window->AddLine(line);
    });
}

qint32 InitialiseMirtel32()
{
    qint32 handle = 0;
    SkipOnError([&] {
        if (viewerPid != 0)
            handle = ViewerHandle();
        // Leaves only the lambda; the handle found is still returned. A viewer that has ended
        // gives 0 and is started again below.
        if (handle != 0)
            return;
        // Listening comes before the start, so a viewer that connects at once finds the port open.
        frmCommsControl::Instance().ListenLogLink();
        const QString folder = GetIniString(QStringLiteral("STELVAR.INI"),
                                                            QStringLiteral("PATHS"),
                                                            QStringLiteral("MIRTELPATH"));
        // Joined without a separator, so the configured folder must end with one.
        const QString program = folder + QStringLiteral("mirtel32.exe");
        const QFileInfo info(program);
        // Only a program file that is there and may run; no shell between.
        if (folder.isEmpty() || !info.isFile() || !info.isExecutable())
            return;
        qint64 pid = 0;
        if (QProcess::startDetached(info.absoluteFilePath(), QStringList(), info.absolutePath(), &pid))
            viewerPid = pid;
        // Asks again instead of using pid, so a failed start yields 0 unless an earlier viewer
        // lives.
        handle = ViewerHandle();
    });
    return handle;
}

void LogtoMirtel(QString& line)
{
    frmCommsControl* link = nullptr;
    // If the control window cannot be created, link stays null and the line goes straight to the
    // log window.
    bool failed = !SkipOnError([&] { link = &frmCommsControl::Instance(); });
    if (link && link->Winsock1State() != frmCommsControl::sckConnected)
        InitialiseMirtel32();
    // The state is read afresh, since the call above may have changed it. A link that listens but
    // has no viewer yet drops the line silently.
    if (link && link->Winsock1State() == frmCommsControl::sckConnected) {
        if (line.contains(QLatin1Char('\n')))
            line.chop(1);
        line += QStringLiteral("\r\n");
        // The line end counts towards the limit: 497 characters plus 2 make 499, the longest line
        // sent.
        if (line.size() < kLinkLineLimit)
            failed = !SkipOnError([&] { link->SendLogLink(line.toLatin1()); }) || failed;
        if (!failed)
            return;
    } else if (link && link->LogLinkFailed()) {
        // The link cannot listen at all: keep the line where the user sees it.
        failed = true;
    }
    // Reached with failed set when there is no control window, a send raised an error or the port
    // could not be bound.
    if (failed)
        SkipOnError([&] { ShowAndAdd(line); });
}
