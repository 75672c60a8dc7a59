#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "tests/support/LoggedMessages.h"
#include "platform/ui/PrinterChoiceDialog.h"
#include "platform/ui/ShownName.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtTest/QTest>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ui;

namespace {

// Each test starts with an empty responder and observes unexpected dialogs
// itself; the shared handler (a test failure) is put back afterwards.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        responder().Clear();
        responder().SetUnexpectedHandler([this](const DialogRecord& record) { unexpected.append(record); });
    }
    void TearDown() override
    {
        responder().Clear();
        responder().SetUnexpectedHandler([](const DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
    }
    static TestResponder& responder() { return TestResponder::Instance(); }

    QList<DialogRecord> unexpected;
};

} // namespace

TEST_F(DialogsTest, QueuedAnswersAreGivenInOrderAndEveryDialogIsRecorded)
{
    responder().QueueMsgBoxResult(vbNo);
    responder().QueueInput(QStringLiteral("typed"));
    responder().QueueFileName(QStringLiteral("/data/Tests/MyTest.pls"));
    responder().QueueFileName(QStringLiteral("/data/Out.PLS"));

    EXPECT_EQ(MsgBox(QStringLiteral("Save?"), vbYesNoCancel + vbQuestion, QStringLiteral("Save Dialog")), vbNo);
    EXPECT_EQ(InputBox(QStringLiteral("Name"), QStringLiteral("Ask")), QStringLiteral("typed"));
    // The path comes back with its case as chosen.
    EXPECT_EQ(GetOpenFile(QStringLiteral("Load Test"), QStringLiteral("Test Files (*.PLS)|*.PLS"),
                          QStringLiteral("*.PLS")),
              QStringLiteral("/data/Tests/MyTest.pls"));
    EXPECT_EQ(GetSaveFile(QStringLiteral("Save Test"), QStringLiteral("Test Files (*.PLS)|*.PLS")),
              QStringLiteral("/data/Out.PLS"));

    EXPECT_EQ(responder().Pending(), 0);
    EXPECT_TRUE(unexpected.isEmpty());
    const auto& shown = responder().Shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].kind, QStringLiteral("MsgBox"));
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Save?"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Save Dialog"));
    EXPECT_EQ(shown[0].buttons, vbYesNoCancel + vbQuestion);
    EXPECT_EQ(shown[0].answer, QStringLiteral("7"));
    EXPECT_EQ(shown[1].kind, QStringLiteral("InputBox"));
    EXPECT_EQ(shown[2].kind, QStringLiteral("OpenFile"));
    EXPECT_EQ(shown[2].title, QStringLiteral("Load Test"));
    EXPECT_EQ(shown[2].prompt, QStringLiteral("Test Files (*.PLS)|*.PLS"));
    EXPECT_EQ(shown[2].fileName, QStringLiteral("*.PLS"));
    EXPECT_EQ(shown[3].kind, QStringLiteral("SaveFile"));
}

TEST_F(DialogsTest, AnEmptyTitleShowsTheApplicationName)
{
    responder().QueueMsgBoxResult(vbOK);
    MsgBox(QStringLiteral("Hello"));
    ASSERT_EQ(responder().Shown().size(), 1);
    EXPECT_EQ(responder().Shown()[0].title, QCoreApplication::applicationName());
    EXPECT_FALSE(responder().Shown()[0].title.isEmpty());
}

TEST_F(DialogsTest, AnUnexpectedBoxIsReportedAndClosedAsCancelWouldClose)
{
    struct Case {
        int buttons;
        int result;
    };
    const QList<Case> cases{
        {vbOKOnly + vbCritical, vbOK},   {vbOKCancel, vbCancel},   {vbYesNoCancel, vbCancel},
        {vbRetryCancel + 48, vbCancel},  {vbYesNo + 64, vbNo},     {vbAbortRetryIgnore, vbAbort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        unexpected.clear();
        EXPECT_EQ(MsgBox(QStringLiteral("Surprise"), c.buttons, QStringLiteral("T")), c.result);
        ASSERT_EQ(unexpected.size(), 1);
        EXPECT_EQ(unexpected[0].prompt, QStringLiteral("Surprise"));
        EXPECT_EQ(unexpected[0].answer, QString::number(c.result));
    }
    EXPECT_EQ(responder().Shown().size(), cases.size());

    unexpected.clear();
    EXPECT_EQ(InputBox(QStringLiteral("Name")), QString());
    EXPECT_EQ(GetOpenFile(QStringLiteral("Load Test"), QStringLiteral("Test Files (*.PLS)|*.PLS")), QString());
    ASSERT_EQ(unexpected.size(), 2);
    EXPECT_EQ(unexpected[1].kind, QStringLiteral("OpenFile"));
}

TEST_F(DialogsTest, AQueuedAnswerOfTheWrongKindIsUnexpectedAndStaysQueued)
{
    // A file name does not answer a message box.
    responder().QueueFileName(QStringLiteral("/tmp/a.PLS"));
    EXPECT_EQ(MsgBox(QStringLiteral("Continue?"), vbOKCancel), vbCancel);
    ASSERT_EQ(unexpected.size(), 1);
    EXPECT_EQ(responder().Pending(), 1);
    responder().Clear();

    // Yes is no answer to a box that has only OK and Cancel.
    unexpected.clear();
    responder().QueueMsgBoxResult(vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("Continue?"), vbOKCancel), vbCancel);
    EXPECT_EQ(unexpected.size(), 1);

    // A message-box answer does not answer an input box.
    unexpected.clear();
    responder().Clear();
    responder().QueueMsgBoxResult(vbOK);
    EXPECT_EQ(InputBox(QStringLiteral("Name")), QString());
    EXPECT_EQ(unexpected.size(), 1);
}

TEST_F(DialogsTest, AQueuedEmptyFileNameIsCancel)
{
    responder().QueueFileName(QString());
    EXPECT_EQ(GetSaveFile(QStringLiteral("Save Test"), QStringLiteral("Test Files (*.PLS)|*.PLS")), QString());
    EXPECT_TRUE(unexpected.isEmpty());
}

TEST_F(DialogsTest, ClassicFiltersBecomeCaseFreeQtFilters)
{
    struct Case {
        const char* classic;
        QStringList qt;
    };
    const QList<Case> cases{
        {"Test Files (*.PLS)|*.PLS", {QStringLiteral("Test Files (*.PLS *.pls)")}},
        {"Test Files (*.bmp)|*.bmp", {QStringLiteral("Test Files (*.bmp *.BMP)")}},
        {"Reports (*.rpf)|*.rpf;*.RPL|All Files (*.*)|*.*",
         {QStringLiteral("Reports (*.rpf *.RPF *.RPL *.rpl)"), QStringLiteral("All Files (*.*)")}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classic);
        EXPECT_EQ(QtNameFilters(QString::fromLatin1(c.classic)), c.qt);
    }
}

TEST_F(DialogsTest, TheConvertedPatternListsFilesWhateverTheCaseOfTheirExtension)
{
    QTemporaryDir dir;
    for (const char* name : {"upper.PLS", "lower.pls", "other.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString filter = QtNameFilters(QStringLiteral("Test Files (*.PLS)|*.PLS")).constFirst();
    const QString patterns = filter.mid(filter.indexOf(QLatin1Char('(')) + 1).chopped(1);
    QStringList listed =
        QDir(dir.path()).entryList(patterns.split(QLatin1Char(' ')), QDir::Files | QDir::CaseSensitive);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("lower.pls"), QStringLiteral("upper.PLS")}));
}

TEST_F(DialogsTest, UninstalledResponderAnswersNothing)
{
    responder().Uninstall();
    DialogRecord record;
    record.kind = QStringLiteral("MsgBox");
    const bool answered = responder().Answer(record);
    responder().Install();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(responder().Shown().isEmpty());
}

namespace {

// What the real box looked like when it came up.
struct SeenBox {
    bool found = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QString detail;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Waits (through the event loop, no clock involved) for the modal box and
// presses `press` on it.
void PressWhenShown(SeenBox& seen, QMessageBox::StandardButton press, int triesLeft = 1000)
{
    QTimer::singleShot(0, [&seen, press, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0)
                PressWhenShown(seen, press, triesLeft - 1);
            return;
        }
        seen.found = true;
        seen.format = box->textFormat();
        seen.text = box->text();
        seen.detail = box->detailedText();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen.buttons.append(box->standardButton(button));
        if (box->defaultButton())
            seen.defaultButton = box->standardButton(box->defaultButton());
        box->button(press)->click();
    });
}

} // namespace

TEST_F(DialogsTest, TheRealBoxShowsPlainTextWithTheClassicButtonsAndReturnsTheClassicCode)
{
    responder().Uninstall();
    SeenBox seen;
    PressWhenShown(seen, QMessageBox::No);
    const int result = MsgBox(QStringLiteral("<b>Test has changed.</b>"), vbYesNoCancel + vbQuestion + vbDefaultButton2,
                              QStringLiteral("Save Dialog"));
    responder().Install();

    ASSERT_TRUE(seen.found);
    EXPECT_EQ(result, vbNo);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, QStringLiteral("<b>Test has changed.</b>"));
    EXPECT_EQ(seen.title, QStringLiteral("Save Dialog"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons.size(), 3);
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::Yes));
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::No));
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::Cancel));
    EXPECT_EQ(seen.defaultButton, QMessageBox::No);
}

// A name is shown whole up to twice the ends' length and one character
// more; a longer one by its two ends around an ellipsis, whole in the detail.
TEST_F(DialogsTest, ANameTooLongToShowIsShortenedAndGivenWholeInTheDetail)
{
    const int whole = 2 * kShownNameEnds + 1;
    const QString longest = QString(whole, QLatin1Char('a'));
    const QString longer = QStringLiteral("/head") + QString(whole, QLatin1Char('m')) + QStringLiteral("tail.PLS");
    const QString huge = QStringLiteral("/head") + QString(1024 * 1024, QLatin1Char('m')) + QStringLiteral("tail.PLS");
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("/home/op/Dips.PLS"), QStringLiteral("/home/op/Dips.PLS")},
        {longest, longest},
        {longer, longer.left(kShownNameEnds) + QChar(0x2026) + longer.right(kShownNameEnds)},
        {huge, huge.left(kShownNameEnds) + QChar(0x2026) + huge.right(kShownNameEnds)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        EXPECT_TRUE(ShownName(c.name) == c.shown);
    }
    // The detail: a name the text shows whole has none; a shortened one is
    // there whole, on one line up to the limit, beyond it in lines of the
    // ends' length (one line of a megabyte takes minutes to lay out).
    const QString atTheLimit = QString(kDetailLineLimit, QLatin1Char('p'));
    EXPECT_EQ(FullNames({QString(), QStringLiteral("/home/op/Dips.PLS"), longest}), QString());
    EXPECT_EQ(FullNames({longer, QStringLiteral("short"), atTheLimit}), longer + QLatin1Char('\n') + atTheLimit);
    const QString hugeDetail = FullNames({huge});
    const QStringList hugeLines = hugeDetail.split(QLatin1Char('\n'));
    EXPECT_EQ(hugeLines.size(), (huge.size() + kShownNameEnds - 1) / kShownNameEnds);
    EXPECT_TRUE(hugeLines.join(QString()) == huge);
    EXPECT_TRUE(std::all_of(hugeLines.begin(), hugeLines.end(),
                            [](const QString& line) { return line.size() <= kShownNameEnds; }));

    // The box shows the detail on request; the responder records it.
    responder().Uninstall();
    SeenBox seen;
    PressWhenShown(seen, QMessageBox::Ok);
    EXPECT_EQ(MsgBox(QStringLiteral("The file ") + ShownName(huge), vbOKOnly, QStringLiteral("t"), FullNames({huge})),
              vbOK);
    responder().Install();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, QStringLiteral("The file ") + ShownName(huge));
    EXPECT_TRUE(seen.detail == hugeDetail);
    responder().QueueMsgBoxResult(vbOK);
    MsgBox(QStringLiteral("x"), vbOKOnly, QString(), QStringLiteral("the detail"));
    ASSERT_EQ(responder().Shown().size(), 1);
    EXPECT_EQ(responder().Shown()[0].detail, QStringLiteral("the detail"));
}

TEST_F(DialogsTest, TheRealBoxMapsEachButtonSetAndIcon)
{
    struct Case {
        int buttons;
        QMessageBox::StandardButton press;
        int result;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton first;
    };
    const QList<Case> cases{
        {vbOKOnly + vbCritical, QMessageBox::Ok, vbOK, QMessageBox::Critical, QMessageBox::Ok},
        {vbOKCancel + vbExclamation, QMessageBox::Cancel, vbCancel, QMessageBox::Warning, QMessageBox::Ok},
        {vbAbortRetryIgnore, QMessageBox::Ignore, vbIgnore, QMessageBox::NoIcon, QMessageBox::Abort},
        {vbYesNo + vbInformation, QMessageBox::Yes, vbYes, QMessageBox::Information, QMessageBox::Yes},
        {vbRetryCancel + vbExclamation, QMessageBox::Retry, vbRetry, QMessageBox::Warning, QMessageBox::Retry},
    };
    responder().Uninstall();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        SeenBox seen;
        PressWhenShown(seen, c.press);
        EXPECT_EQ(MsgBox(QStringLiteral("x"), c.buttons, QStringLiteral("t")), c.result);
        EXPECT_TRUE(seen.found);
        EXPECT_EQ(seen.icon, c.icon);
        // The first button is the default unless another is asked for.
        EXPECT_EQ(seen.defaultButton, c.first);
    }
    responder().Install();
}

namespace {

// The printer dialog hands back the copies and the print-to-file box of an
// accepted choice; a cancelled one leaves the last choice as it was.
TEST_F(DialogsTest, PrinterSetupKeepsTheCopiesAndPrintToFileOfTheLastAcceptedChoice)
{
    responder().QueuePrinterSetup(true, 3, true);
    EXPECT_TRUE(PrinterSetupDialog(nullptr, QStringLiteral("Printer Setup")));
    EXPECT_EQ(LastPrinterSetup().copies, 3);
    EXPECT_TRUE(LastPrinterSetup().printToFile);

    responder().QueuePrinterSetup(false, 7, false);
    EXPECT_FALSE(PrinterSetupDialog(nullptr));
    EXPECT_EQ(LastPrinterSetup().copies, 3);
    EXPECT_TRUE(LastPrinterSetup().printToFile);

    responder().QueuePrinterSetup(true, 0, false);
    EXPECT_TRUE(PrinterSetupDialog(nullptr));
    EXPECT_EQ(LastPrinterSetup().copies, 0);
    EXPECT_FALSE(LastPrinterSetup().printToFile);
    EXPECT_TRUE(unexpected.isEmpty());
}

} // namespace

namespace {

// The dialog itself: the system's print queues, then the PDF file; the
// box that prints a report as text says so. A PDF choice asks for the file
// after OK and gives the name its extension; the printer then writes PDF
// into that file.
TEST_F(DialogsTest, PrinterChoiceOffersTheSystemsQueuesAndAPdfFile)
{
    PrinterChoiceDialog listed({QStringLiteral("Office"), QStringLiteral("Lab")}, QStringLiteral("Lab"));
    auto* printers = listed.findChild<QComboBox*>(QStringLiteral("cmbPrinter"));
    ASSERT_NE(printers, nullptr);
    ASSERT_EQ(printers->count(), 3);
    EXPECT_EQ(printers->itemText(0), "Office");
    EXPECT_EQ(printers->itemText(2), PrinterChoiceDialog::PdfEntry());
    EXPECT_EQ(listed.PrinterName(), "Lab");
    EXPECT_FALSE(listed.PdfChosen());
    printers->setCurrentIndex(2);
    EXPECT_TRUE(listed.PdfChosen());
    EXPECT_TRUE(listed.PrinterName().isEmpty());
    auto* toText = listed.findChild<QCheckBox*>(QStringLiteral("chkPrintToFile"));
    ASSERT_NE(toText, nullptr);
    EXPECT_TRUE(toText->text().contains(QLatin1String(".txt")));

    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("setup"));
    QPrinter printer;
    responder().Uninstall();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PrinterChoiceDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("cmbPrinter"));
        EXPECT_EQ(list->count(), QPrinterInfo::availablePrinterNames().size() + 1);
        list->setCurrentIndex(list->count() - 1);
        dialog->SetCopies(2);
        // The file dialog that follows is answered by the responder.
        responder().Install();
        responder().QueueFileName(chosen);
        dialog->accept();
    });
    EXPECT_TRUE(PrinterSetupDialog(&printer, QStringLiteral("Printer Setup")));
    EXPECT_TRUE(seen);
    EXPECT_EQ(LastPrinterSetup().copies, 2);
    EXPECT_EQ(LastPrinterSetup().pdfFile, chosen + ".pdf");
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), chosen + ".pdf");
    EXPECT_EQ(printer.copyCount(), 1);
    ASSERT_EQ(responder().Shown().size(), 1);
    EXPECT_EQ(responder().Shown()[0].title, "Print to PDF File");
    EXPECT_TRUE(unexpected.isEmpty());
}

// With the box that prints a report as text ticked, nothing goes to the
// printer: a PDF file chosen is not asked for. Where the box is not offered
// (a printout that always goes to the printer), it is hidden and the PDF
// file is asked for.
TEST_F(DialogsTest, AReportToATextFileAsksForNoPdfFile)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("setup.pdf"));
    QPrinter printer;
    for (const bool offered : {true, false}) {
        responder().Clear();
        responder().Uninstall();
        bool boxShown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<PrinterChoiceDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* list = dialog->findChild<QComboBox*>(QStringLiteral("cmbPrinter"));
            list->setCurrentIndex(list->count() - 1);
            auto* toText = dialog->findChild<QCheckBox*>(QStringLiteral("chkPrintToFile"));
            boxShown = toText->isVisible();
            toText->setChecked(true);
            responder().Install();
            if (!offered)
                responder().QueueFileName(chosen);
            dialog->accept();
        });
        OfferPrintToTextFile(offered);
        EXPECT_TRUE(PrinterSetupDialog(&printer, QStringLiteral("Printer Setup")));
        OfferPrintToTextFile(true);
        EXPECT_EQ(boxShown, offered);
        EXPECT_TRUE(LastPrinterSetup().printToFile);
        if (offered) {
            EXPECT_TRUE(responder().Shown().isEmpty());
            EXPECT_TRUE(LastPrinterSetup().pdfFile.isEmpty());
        } else {
            ASSERT_EQ(responder().Shown().size(), 1);
            EXPECT_EQ(responder().Shown()[0].title, "Print to PDF File");
            EXPECT_EQ(LastPrinterSetup().pdfFile, chosen);
        }
        EXPECT_EQ(responder().Pending(), 0);
    }
    // The box's state stays for the next dialog: the next test finds it off.
    responder().QueuePrinterSetup(true, 1, false, QString());
    EXPECT_TRUE(PrinterSetupDialog(nullptr, QStringLiteral("Printer Setup")));
    EXPECT_TRUE(unexpected.isEmpty());
}

// A box is placed in the middle of the window it belongs to.
TEST_F(DialogsTest, ABoxOpensInTheMiddleOfItsWindow)
{
    QMainWindow window;
    window.setGeometry(120, 90, 900, 640);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* owner = DialogOwner();
    EXPECT_EQ(owner, &window);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Title"), QStringLiteral("Some text\nof two lines"),
                    QMessageBox::Ok, owner);
    box.show();
    QApplication::processEvents();
    CentreOverOwner(&box, owner);
    EXPECT_LE((box.frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 2);
}

// A box or an input box asked while a window that never takes the focus
// shows (a progress window) belongs to that window, so the window system
// keeps the question above it; without one it belongs to the active window.
TEST_F(DialogsTest, AQuestionAskedWhileAProgressWindowShowsBelongsToIt)
{
    QMainWindow window;
    window.setGeometry(120, 90, 900, 640);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget progress(&window, Qt::Dialog);
    progress.setAttribute(Qt::WA_ShowWithoutActivating);
    progress.resize(320, 120);

    const auto ownerOfTheQuestion = [](const std::function<void()>& ask) {
        QWindow* owner = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* question = QApplication::activeModalWidget();
            if (!question || !question->isVisible())
                return;
            poll.stop();
            owner = question->windowHandle() ? question->windowHandle()->transientParent() : nullptr;
            QTest::keyClick(question, Qt::Key_Escape);
        });
        poll.start(5);
        ask();
        return owner;
    };
    const QList<std::function<void()>> questions{
        [] { MsgBox(QStringLiteral("Has the EUT Failed?"), vbYesNoCancel + vbQuestion, QStringLiteral("Test Editor")); },
        [] { InputBox(QStringLiteral("Name"), QStringLiteral("Title")); }};
    responder().Uninstall();
    for (int i = 0; i < questions.size(); ++i) {
        SCOPED_TRACE(i);
        progress.show();
        // Shown without the focus, it leaves the main window active, as on
        // a desktop (the headless platform activates every window it shows).
        window.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &window);
        EXPECT_EQ(ownerOfTheQuestion(questions.at(i)), progress.windowHandle());
        progress.hide();
        window.activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(ownerOfTheQuestion(questions.at(i)), window.windowHandle());
    }
    responder().Install();
    EXPECT_TRUE(unexpected.isEmpty());
}

} // namespace

// One of the program's windows run with ExecWindow: taking down the open
// dialogs (as a stop, Quit or the close does) closes it as its Cancel would;
// while no one is there to answer it is not shown, answers Cancel and the
// log names it.
TEST_F(DialogsTest, AWindowOfTheProgramGoesDownWithTheOpenDialogs)
{
    QDialog window;
    window.setWindowTitle(QStringLiteral("Test Comment"));
    bool shown = false;
    bool leftOpen = false;
    QTimer::singleShot(0, &window, [&] {
        shown = window.isVisible();
        ui::CloseOpenDialogs();
        // Left open, it is closed here, so that the test goes on.
        leftOpen = window.isVisible();
        if (leftOpen)
            window.reject();
    });
    EXPECT_EQ(ui::ExecWindow(window), QDialog::Rejected);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(leftOpen);

    const testsupport::LoggedMessages log;
    QTimer accept;
    accept.setSingleShot(true);
    QObject::connect(&accept, &QTimer::timeout, &window, [&] {
        shown = window.isVisible();
        window.accept();
    });
    shown = false;
    accept.start(0);
    ui::SetNoOneToAnswer(true);
    const int result = ui::ExecWindow(window);
    ui::SetNoOneToAnswer(false);
    accept.stop();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("Window not shown, no one to answer: Test Comment")))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
}

namespace {

// A notice tells the operator to do something at the bench. Outside a call
// the operator reads it; in a call no one does: the log has it, and the
// call, which it does not fail, keeps nothing of it; with no one there to
// answer, it is logged as a box no one answered.
TEST_F(DialogsTest, ANoticeIsTheOperatorsOutsideACallAndOnlyLoggedInOne)
{
    const QString title = QStringLiteral("Bench");
    const QString text = QStringLiteral("Turn\r\rthe knob");
    {
        const testsupport::LoggedMessages log;
        EXPECT_EQ(ui::WhoAnswers(ui::Asked::Notice, title, text), ui::Answerer::Operator);
        EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join(QLatin1Char('\n')).toStdString();
    }
    {
        const testsupport::LoggedMessages log;
        ui::CallWithoutOperator call;
        EXPECT_EQ(ui::WhoAnswers(ui::Asked::Notice, title, text), ui::Answerer::Call);
        EXPECT_TRUE(call.NotShown().isEmpty()) << call.NotShown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(log.Messages(),
                  QStringList{"Bench: Turn\n\nthe knob (not shown: no one at the bench reads it in a call, which goes on)"});
    }
    {
        const testsupport::LoggedMessages log;
        ui::SetNoOneToAnswer(true);
        const ui::Answerer answerer = ui::WhoAnswers(ui::Asked::Notice, title, text);
        ui::SetNoOneToAnswer(false);
        EXPECT_EQ(answerer, ui::Answerer::NoOne);
        EXPECT_EQ(log.Messages(), QStringList{"MsgBox not shown, no one to answer: Turn\r\rthe knob"});
    }
    EXPECT_TRUE(unexpected.isEmpty());
}

} // namespace

namespace {

// The visible message boxes that say `text`.
int BoxesShowing(const QString& text)
{
    int showing = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->text() == text)
            ++showing;
    return showing;
}

// A box opened beside the program shows and is the box that waits from the
// start; the test's responder answers it only when its answer is taken,
// while it counts as a modal question; once answered it is gone.
TEST_F(DialogsTest, ABoxBesideShowsAtOnceAndIsAnsweredOnlyWhenItsAnswerIsTaken)
{
    const QString text = QStringLiteral("Test stopped by User");
    int modalWhileAnswered = -1;
    QString waitingWhileAnswered;
    responder().SetUnexpectedHandler([&](const DialogRecord& record) {
        unexpected.append(record);
        modalWhileAnswered = ui::ModalDialogsOpen();
        waitingWhileAnswered = ui::WaitingBox();
    });
    {
        ui::MsgBoxBeside box(text, vbOKOnly + vbInformation, QStringLiteral("Pulse"));
        EXPECT_EQ(ui::WaitingBox(), QStringLiteral("Pulse: Test stopped by User"));
        EXPECT_EQ(BoxesShowing(text), 1);
        EXPECT_EQ(ui::ModalDialogsOpen(), 0);
        EXPECT_TRUE(unexpected.isEmpty());
        EXPECT_TRUE(responder().Shown().isEmpty());

        responder().QueueMsgBoxResult(vbOK);
        EXPECT_EQ(box.Answer(), vbOK);
        ASSERT_EQ(responder().Shown().size(), 1);
        EXPECT_EQ(responder().Shown().constFirst().prompt, text);
        EXPECT_EQ(responder().Shown().constFirst().title, QStringLiteral("Pulse"));
        EXPECT_EQ(ui::WaitingBox(), QString());
        EXPECT_EQ(BoxesShowing(text), 0);
    }
    // Nothing queued: the handler sees it asked as a modal question.
    {
        ui::MsgBoxBeside box(QStringLiteral("Has the EUT Failed?"), vbYesNo + vbQuestion, QStringLiteral("Pulse"));
        EXPECT_TRUE(unexpected.isEmpty());
        EXPECT_EQ(box.Answer(), vbNo);
        ASSERT_EQ(unexpected.size(), 1);
        EXPECT_EQ(modalWhileAnswered, 1);
        EXPECT_EQ(waitingWhileAnswered, QStringLiteral("Pulse: Has the EUT Failed?"));
        EXPECT_EQ(ui::ModalDialogsOpen(), 0);
    }
    EXPECT_EQ(ui::WaitingBox(), QString());
}

// Taken down before its answer is taken (a stop, a close), the box answers
// as closing it without a choice would and asks no one; left unanswered, it
// closes as it goes.
TEST_F(DialogsTest, ABoxBesideTakenDownAnswersAsItsCancelAndAsksNoOne)
{
    const QString text = QStringLiteral("Continue?");
    {
        ui::MsgBoxBeside box(text, vbYesNo + vbQuestion, QStringLiteral("Pulse"));
        EXPECT_EQ(BoxesShowing(text), 1);
        ui::CloseOpenDialogs();
        EXPECT_EQ(ui::WaitingBox(), QString());
        EXPECT_EQ(BoxesShowing(text), 0);
        responder().QueueMsgBoxResult(vbYes);
        EXPECT_EQ(box.Answer(), vbNo);
    }
    EXPECT_TRUE(unexpected.isEmpty());
    EXPECT_TRUE(responder().Shown().isEmpty());
    EXPECT_EQ(responder().Pending(), 1);
    {
        const ui::MsgBoxBeside box(text, vbOKCancel, QStringLiteral("Pulse"));
        EXPECT_EQ(BoxesShowing(text), 1);
    }
    EXPECT_EQ(BoxesShowing(text), 0);
    EXPECT_EQ(ui::WaitingBox(), QString());
    EXPECT_TRUE(responder().Shown().isEmpty());
}

// A box taker of the code that asks answers the box at once: nothing opens
// and its answer asks no one.
TEST_F(DialogsTest, ABoxBesideTakenByABoxTakerOpensNothing)
{
    const QString text = QStringLiteral("Instrument error");
    QStringList taken;
    const ui::BoxTaker taker([&](const QString& title, const QString& prompt) {
        taken << title + QStringLiteral(": ") + prompt;
        return true;
    });
    ui::MsgBoxBeside box(text, vbRetryCancel + vbCritical, QStringLiteral("Pulse"));
    EXPECT_EQ(ui::WaitingBox(), QString());
    EXPECT_EQ(BoxesShowing(text), 0);
    EXPECT_EQ(taken, QStringList{"Pulse: Instrument error"});
    EXPECT_EQ(box.Answer(), vbCancel);
    EXPECT_TRUE(unexpected.isEmpty());
    EXPECT_TRUE(responder().Shown().isEmpty());
}

// Shown for real, the box waits in Answer() for the button the operator
// presses, as a modal box.
TEST_F(DialogsTest, ABoxBesideShownForRealGivesTheButtonPressed)
{
    responder().Uninstall();
    SeenBox seen;
    int answer = 0;
    int modal = -1;
    {
        ui::MsgBoxBeside box(QStringLiteral("Has the EUT Failed?"), vbYesNo + vbQuestion, QStringLiteral("Pulse"));
        QTimer::singleShot(0, [&] { modal = ui::ModalDialogsOpen(); });
        PressWhenShown(seen, QMessageBox::Yes);
        answer = box.Answer();
    }
    responder().Install();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(answer, vbYes);
    EXPECT_EQ(modal, 1);
    EXPECT_EQ(seen.text, QStringLiteral("Has the EUT Failed?"));
    EXPECT_EQ(ui::WaitingBox(), QString());
}

} // namespace
