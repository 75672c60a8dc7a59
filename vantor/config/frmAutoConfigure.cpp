/*
 * Keeps one hidden detection window with a seven-picture search animation, three captioned lists
 * and a status line. AutoConfigureWindow builds it on first use, UnloadAutoConfigure deletes it,
 * and both go through the same guarded pointer. The constructor creates the controls, starts the
 * 100 ms timer that drives the animation and then fills in the captions from the text table. The
 * lists start empty and are public, for other code to fill.
 */
#include "vantor/config/frmAutoConfigure.h"

#include "platform/ui/Twips.h"

#include "vantor/config/SystemControls.h"
#include "vantor/base/Texts.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

namespace {

QPointer<frmAutoConfigure>& Instance()
{
    // A QPointer turns null by itself when the window is deleted, so no caller is left with a
    // stale address and the next AutoConfigureWindow call builds a new window.
    static QPointer<frmAutoConfigure> window;
    return window;
}

constexpr int kFirstSearchPicture = 2250;


} // namespace

frmAutoConfigure::frmAutoConfigure(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmAutoConfigure"));
    // Sizes are in twips at 15 to the pixel: 6060 by 4155 gives 404 by 277 pixels.
    setFixedSize(6060 / 15, 4155 / 15);

    for (int i = 0; i <= 6; ++i) {
        QLabel* frame = MakePictureImage(this, QStringLiteral("imgSearch1_%1").arg(i), 240, 360, 720, 720, false,
                                         false);
        SetImagePicture(frame, kFirstSearchPicture + i);
        imgSearch1.insert(i, frame);
    }
    Image3 = MakePictureImage(this, QStringLiteral("Image3"), 240, 1320, 720, 480, false, false);
    SetImagePicture(Image3, 2257);
    Image3->show();

    // Each caption has its list 255 twips below it. The first list runs from 375 to 1215, just
    // above the second caption at 1260.
    const int tops[3] = {120, 1260, 2400};
    QListWidget** lists[3] = {&lstPulseNetworks, &lstPulses, &lstCouplers};
    const char* names[3] = {"lstPulseNetworks", "lstPulses", "lstCouplers"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblLabel1_%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(TwipsRect(1320, tops[i], 4500, 240));
        lblLabel1.insert(i, label);
        auto* list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(names[i]));
        list->setGeometry(TwipsRect(1320, tops[i] + 255, 4560, 840));
        *lists[i] = list;
    }
    lblHead = new QLabel(this);
    lblHead->setObjectName(QStringLiteral("lblHead"));
    lblHead->setTextFormat(Qt::PlainText);
    lblHead->setFrameShape(QFrame::Panel);
    lblHead->setFrameShadow(QFrame::Sunken);
    lblHead->setGeometry(TwipsRect(60, 3660, 5940, 315));

    tmrSearch = new QTimer(this);
    tmrSearch->setObjectName(QStringLiteral("tmrSearch"));
    tmrSearch->setInterval(100);
    connect(tmrSearch, &QTimer::timeout, this, &frmAutoConfigure::tmrSearch_Timer);

    // Form_Load
    tmrSearch->start();
    LoadAutoConfigureResource();
}

frmAutoConfigure::~frmAutoConfigure() { tmrSearch->stop(); }

void frmAutoConfigure::LoadAutoConfigureResource()
{
    setWindowTitle(LoadResString(307));
    lblLabel1[0]->setText(LoadResString(308));
    lblLabel1[1]->setText(LoadResString(309));
    lblLabel1[2]->setText(LoadResString(114));
    lblHead->setText(LoadResString(310));
}

void frmAutoConfigure::tmrSearch_Timer()
{
    // Counts 0 to 6 and round again. The first tick gives 1, which hides picture 1 and shows
    // picture 2; at 6 the next picture would be 7, so it wraps to picture 0.
    frame_ = (frame_ + 1) % 7;
    if (frame_ == 6) {
        imgSearch1[6]->hide();
        imgSearch1[0]->show();
    } else {
        imgSearch1[frame_]->hide();
        imgSearch1[frame_ + 1]->show();
    }
}

frmAutoConfigure* AutoConfigureWindow()
{
    if (!Instance())
        Instance() = new frmAutoConfigure();
    return Instance();
}

// Deleting a null pointer does nothing, so this may be called when no window is loaded.
void UnloadAutoConfigure() { delete Instance().data(); }

bool AutoConfigureLoaded() { return !Instance().isNull(); }
