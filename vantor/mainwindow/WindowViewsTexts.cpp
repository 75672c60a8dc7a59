// The main window's captions from the numbered texts and its button and
// status pictures from the numbered pictures.
#include "vantor/mainwindow/WindowViews.h"

#include "common/VbError.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/editor/VariationPageDesign.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pictures.h"
#include "vantor/base/Texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace {

// The control of the main window under that name; nullptr when the window
// lacks it (a control that other code makes later gets its caption there).
QObject* Named(const QString& name)
{
    if (!Pulse1)
        throw VbError(91);
    QObject* control = Pulse1->findChild<QMenu*>(name);
    return control ? control : Pulse1->findChild<QObject*>(name);
}

// A frame's caption: a label on its top edge, as a captioned frame shows it.
void SetFrameCaption(QWidget* frame, const QString& text)
{
    const QString name = frame->objectName() + QStringLiteral("_Caption");
    auto* label = frame->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(frame);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setAutoFillBackground(true);
        label->move(6, 2);
        label->show();
    }
    label->setText(text);
    label->adjustSize();
    frame->setProperty("Caption", text);
}

void SetCaption(const QString& name, const QString& text)
{
    QObject* control = Named(name);
    if (!control)
        return;
    if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* frame = qobject_cast<QWidget*>(control))
        SetFrameCaption(frame, text);
}

void SetText(const QString& name, int number)
{
    SetCaption(name, LoadResString(number));
}

// A picture button shows the picture as its icon; a picture box shows it.
// The number stays in the "Picture" property.
void SetPicture(const QString& name, int number)
{
    QObject* control = Named(name);
    if (!control)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setIcon(LoadResIcon(number));
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setPixmap(LoadResPicture(number));
    control->setProperty("Picture", number);
}

} // namespace

void LoadResourceInformation()
{
    LoadTestEditorResource();
    LoadMainInfoResource();
}

void LoadTestEditorResource()
{
    // The variation pages' design elements carry captions of this table.
    AddVariationPageDesign(Pulse1);
    const struct {
        const char* control;
        int text;
    } menus[] = {{"mnuFile", 0},    {"mnuNew", 21}, {"mnuOpen", 22},    {"mnuSave", 23},
                 {"mnuSaveAs", 24}, {"mnuPrint_0", 25}};
    for (const auto& row : menus)
        SetText(QString::fromLatin1(row.control), row.text);
    SetCaption(QStringLiteral("mnuPrint_1"), QStringLiteral("&View Report in Word"));
    SetText(QStringLiteral("mnuExit"), 26);
    SetText(QStringLiteral("mnuControl"), 27);
    SetText(QStringLiteral("mnuReport"), 7);
    SetText(QStringLiteral("mnuCCommopenclose_1"), 140);
    SetText(QStringLiteral("mnuCCommopenclose_2"), 9);

    const struct {
        const char* control;
        int text;
    } captions[] = {{"VariationHolder", 40}, {"lblTotalSteps", 43}, {"fraRunTimeControl", 44}, {"TotalTime", 45},
                    {"TimeRemaining", 46},   {"Label6", 47},        {"Label8", 48},            {"Label10", 49},
                    {"lblInitialUnit_1", 63}, {"lblFinalUnit_1", 63}, {"lblStep_1", 63},        {"lblInitialSurge", 41},
                    {"lblFinalSurge", 42}};
    for (const auto& row : captions)
        SetText(QString::fromLatin1(row.control), row.text);
    SetCaption(QStringLiteral("lblEUT"), QStringLiteral("Source Power"));
    SetText(QStringLiteral("lblEUTStatus"), 349);

    SetPicture(QStringLiteral("cmdGOButton"), 1110);
    SetPicture(QStringLiteral("cmdStopButton"), 1112);
    // The Pause button is hidden in the design; it gets its picture only
    // while it is shown.
    if (auto* pause = qobject_cast<QWidget*>(Named(QStringLiteral("cmdPauseButton"))); pause && !pause->isHidden())
        SetPicture(QStringLiteral("cmdPauseButton"), 1116);
    SetPicture(QStringLiteral("cmdSinglePulse"), 8);
    SetPicture(QStringLiteral("cmdStepPulse"), 1114);
    SetPicture(QStringLiteral("P1Comment"), 1120);
    SetPicture(QStringLiteral("picStatus"), 6);

    const struct {
        const char* control;
        int text;
    } display[] = {{"fraPulseInformation", 470}, {"lblExecpulse", 471}, {"lblEUTStat", 472}, {"lblCurrent", 474}};
    for (const auto& row : display)
        SetText(QString::fromLatin1(row.control), row.text);
    for (int index : {5, 6}) {
        StatusBarPanel* panel = Pulse1->Panel(index);
        if (!panel)
            throw VbError(91);
        panel->SetPicture(2229);
    }
}

void LoadMainInfoResource()
{
    SetText(QStringLiteral("PanTitle"), 14);
    SetText(QStringLiteral("PanSetupModule"), 17);
    SetText(QStringLiteral("PanSetupTitles_0"), 16);
    SetText(QStringLiteral("PanSetupTitles_4"), 18);
    SetText(QStringLiteral("PanSetupTitles_3"), 20);
}
