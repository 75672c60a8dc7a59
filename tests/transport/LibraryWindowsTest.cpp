/*
 * Checks two windows of the transport library through their named child widgets: the download
 * window with its percent bar and abort flag, and the progress window with its cancel flag and
 * centring. The abort flag is a global that outlives its window, while bCancel belongs to each
 * progress window, so the first has to be put back by hand.
 */
#include "driverlib/transport/FrmDownLoad.h"
#include "driverlib/transport/frmProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LibraryWindowsTest, DownloadWindowLayoutAndPercentBar)
{
    // The QPointer turns null when the window is deleted, which is how the unload is seen below.
    QPointer<trelix32::FrmDownLoad> window = new trelix32::FrmDownLoad();
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Download"));
    EXPECT_EQ(window->findChild<QLabel*>("Label1")->text(), QStringLiteral("Download in progress:"));
    EXPECT_EQ(window->findChild<QLabel*>("Label1")->geometry(), QRect(22, 80, 155, 21));
    EXPECT_FALSE(window->findChild<QLabel*>("Image1")->pixmap().isNull());
    EXPECT_TRUE(window->findChildren<QPushButton*>().isEmpty());
    window->SetFloodPercent(0);
    EXPECT_EQ(window->FloodPercent(), 0);
    window->SetFloodPercent(150); // held at the ends
    EXPECT_EQ(window->FloodPercent(), 100);
    trelix32::bAbortDownload = false;
    window->cmdCancel_Click();
    EXPECT_TRUE(trelix32::bAbortDownload);
    // A deferred delete waits for its event to be delivered. No event loop runs here, so the
    // events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()); // unloaded
    // Put back so that later code in this process does not find a download already aborted.
    trelix32::bAbortDownload = false;
}

TEST(LibraryWindowsTest, ProgressWindowCancelFlagAndCentring)
{
    auto* window = new trelix32::frmProgress();
    EXPECT_FALSE(window->bCancel); // cleared on load
    EXPECT_EQ(window->size(), QSize(389, 151));
    QPushButton* cancel = window->findChild<QPushButton*>("cmdCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->font().bold());
    for (const char* name : {"pgbWarmup"})
        EXPECT_NE(window->findChild<QProgressBar*>(name), nullptr);
    for (const char* name : {"lblElapsedTime", "lblTotalTime", "lblWarmup"})
        EXPECT_NE(window->findChild<QLabel*>(name), nullptr) << name;
    window->show();
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(window->bCancel);
    QWidget* target = window;
    window->WNDCENTER(target);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window->frameGeometry();
    // Centres are whole pixels, so halving an odd or even size can shift them by one.
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);
    EXPECT_NEAR(frame.center().y(), screen.center().y(), 1);
    window->close();
    auto* next = new trelix32::frmProgress();
    EXPECT_FALSE(next->bCancel); // the next load starts cleared
    delete next;
}

} // namespace
