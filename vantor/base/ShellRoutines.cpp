#include "vantor/base/ShellRoutines.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/printer/Printer.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RememberedFolder.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/base/OptionRules.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

QString LastAcceptedText;
std::function<void()> BeepHook;

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;

QRect ScreenOf(const QWidget* form)
{
    const QScreen* screen = form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

// Places the window with its frame at (left, top) relative to its screen.
void PlaceForm(QWidget* form, double left, double top)
{
    const QRect screen = ScreenOf(form);
    form->move(screen.left() + static_cast<int>(left), screen.top() + static_cast<int>(top));
}

bool PassesFilter(int key, bool decimalAllowed, const QString& text)
{
    if (key == kBackspace || key == kEnter || (key >= '0' && key <= '9'))
        return true;
    return decimalAllowed && key == '.' && !text.contains(QLatin1Char('.'));
}

} // namespace

double TimerSeconds()
{
    return static_cast<double>(platform::CurrentClock().NowMilliseconds()) / 1000.0;
}

void WaitMilliseconds(int ms, bool unused)
{
    Q_UNUSED(unused);
    const qint64 deadline = platform::CurrentClock().NowMilliseconds() + ms;
    // Events are handled at least once, then as they come until the time is
    // up: the wait sleeps in the event loop, so a click is served at once.
    // A clock that counts time itself moves it before it serves events, so
    // they are served first. A sleep on the real clock serves what waits as
    // soon as it starts: a pass of its own before it would find nothing
    // more, and is only made when the time was up before the first look.
    if (!platform::RealClockInUse()) {
        ui::DoEvents();
        platform::WaitUntil(deadline, [] { return false; }, platform::WakeOn::Events());
        return;
    }
    int looks = 0;
    platform::WaitUntil(deadline, [&looks] {
        ++looks;
        return false;
    }, platform::WakeOn::Events());
    if (looks < 2)
        ui::DoEvents();
}

void CentreForm(QWidget* form)
{
    if (!form)
        return;
    const QRect screen = ScreenOf(form);
    const QSize size = form->frameGeometry().size();
    PlaceForm(form, (screen.width() - size.width()) / 2.0, (screen.height() - size.height()) / 2.0);
}

void CentreFormOffset(QWidget* form)
{
    if (!form)
        return;
    const QRect screen = ScreenOf(form);
    const QSize size = form->frameGeometry().size();
    PlaceForm(form, (screen.width() - size.width()) / 2.0 - size.width() / 1.5,
              (screen.height() - size.height()) / 2.0);
}

void NumericKeyFilter(int& keyAscii, bool decimalAllowed, float minimum, float maximum, QLineEdit* box)
{
    Q_UNUSED(minimum);
    Q_UNUSED(maximum);
    const QString text = box ? box->text() : QString();
    LastAcceptedText = text;
    if (PassesFilter(keyAscii, decimalAllowed, text))
        return;
    keyAscii = 0;
    Beep();
}

int KeyAscii(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace)
        return kBackspace;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return kEnter;
    // Delete and the control shortcuts (Ctrl+A, Ctrl+C, ...) edit the box
    // as in any text field: they type no character for a filter to refuse.
    const bool shortcut = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && !(event->modifiers() & Qt::AltModifier);
    const QString text = event->text();
    if (shortcut || event->key() == Qt::Key_Delete || text.isEmpty() || text.at(0) < QLatin1Char(' ')
        || text.at(0) == QChar(0x7f))
        return 0;
    return text.at(0).unicode();
}

void CheckMaxValue(bool decimalAllowed, float minimum, float maximum, QLineEdit* box)
{
    Q_UNUSED(decimalAllowed);
    Q_UNUSED(minimum);
    if (!box)
        return;
    if (numtext::Val(box->text()) > static_cast<double>(maximum)) {
        Beep();
        box->setText(LastAcceptedText);
    }
}

void SetMainCaption(const QString& name)
{
    if (!Pulse1)
        return;
    const QString shown = name.isEmpty() ? QStringLiteral("Untitled") : name;
    Pulse1->setWindowTitle(ProductName + QStringLiteral("  < ") + shown + QStringLiteral(" > "));
}

bool IsAcSwitchMode()
{
    return !IsNonLiveMode(OptionValue(QStringLiteral("AC_SWITCH_MODE")));
}

bool IsAcSourceMode()
{
    return !IsNonLiveMode(OptionValue(QStringLiteral("AC_SOURCE_MODE")));
}

namespace {

// The folder the test-file dialogs open in: the settings directory, where
// tests are kept, until the operator picks a file elsewhere.
ui::RememberedFolder& TestFileFolder()
{
    static ui::RememberedFolder folder([] { return platform::profile::SettingsDirectory(); });
    return folder;
}

} // namespace

void ForgetTestFileFolder()
{
    TestFileFolder().Forget();
}

QString SetupTestFileDialog(const QString& title, int action, const QString& pattern)
{
    const QString filter = QStringLiteral("Test Files (") + pattern + QStringLiteral(")|") + pattern;
    QString chosen;
    bool accepted = false;
    switch (action) {
    case 1:
        chosen = ui::GetOpenFile(title, filter, TestFileFolder().StartName(pattern));
        accepted = !chosen.isEmpty();
        TestFileFolder().Remember(chosen);
        break;
    case 2:
        chosen = ui::GetSaveFile(title, filter, TestFileFolder().StartName(pattern));
        accepted = !chosen.isEmpty();
        TestFileFolder().Remember(chosen);
        break;
    case 5: {
        auto* pagePrinter = dynamic_cast<platform::printer::PagePrinter*>(&platform::printer::SystemPrinter());
        accepted = ui::PrinterSetupDialog(pagePrinter ? &pagePrinter->Device() : nullptr, title);
        // The page printer replaces a PDF file whole when its document ends.
        if (accepted && pagePrinter)
            pagePrinter->SetPdfFile(ui::LastPrinterSetup().pdfFile);
        break;
    }
    default:
        throw VbError(5);
    }
    if (!accepted)
        throw VbError(32755, QStringLiteral("Cancel was selected."));
    return chosen;
}

QString QueryInstrument(const QString& command, int unused, bool replyWanted)
{
    Q_UNUSED(command);
    Q_UNUSED(unused);
    Q_UNUSED(replyWanted);
    return QString();
}

void BeepAfterTest() {}

void SignalInvalidDrop() {}

void Beep()
{
    if (BeepHook)
        BeepHook();
    else
        QApplication::beep();
}

void ShowRunTimeError(const VbError& error)
{
    ShowRunTimeError(QStringLiteral("Run-time error '%1':\r\r%2").arg(error.Number()).arg(error.Description()));
}

void ShowRunTimeError(const QString& description)
{
    ui::MsgBox(description, ui::vbOKOnly + ui::vbCritical, ProductName);
}
