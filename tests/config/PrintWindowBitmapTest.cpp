/*
 * Checks how PrintWindowBitmap scales a window's picture onto a page, and that it refuses input it
 * cannot print. A test widget of one colour is drawn either on a CapturePrinter, which keeps the
 * pictures for inspection, or into a real PDF file.
 */
#include "platform/printer/Printer.h"
#include "vantor/base/PrintWindowBitmap.h"

#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using platform::printer::CapturePrinter;

// Fills its whole area with red, so one pixel of the captured picture shows whether the widget was
// really painted.
class RedBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::red);
    }
};

// The window is 200 of 1000 reference units wide, so it takes 200/1000 of 4000, which is 800; its
// height follows as 400 to keep the 2:1 shape.
TEST(PrintWindowBitmap, TakesTheWindowsShareOfTheReferenceWidthInItsProportions)
{
    CapturePrinter printer;
    RedBox window;
    window.resize(200, 100);
    for (int height : {0, 1234}) { // the height argument changes nothing
        printer.Clear();
        EXPECT_TRUE(PrintWindowBitmap(&printer, 2800, 2100, 4000, height, &window, 1000));
        ASSERT_EQ(printer.Pictures().size(), 1);
        EXPECT_EQ(printer.Pictures().first().rect, QRect(2800, 2100, 800, 400));
        const QImage& picture = printer.Pictures().first().picture;
        // Dividing by the pixel ratio gives the logical size, so the check also holds on a
        // high-density screen.
        EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(200, 100));
        EXPECT_EQ(picture.pixelColor(10, 10), QColor(Qt::red));
    }
}

TEST(PrintWindowBitmap, HiddenWindowStillPrints)
{
    CapturePrinter printer;
    RedBox window; // never shown
    window.resize(300, 150);
    // 300/900 of 3000 is 1000 wide, and half of that high.
    EXPECT_TRUE(PrintWindowBitmap(&printer, 0, 0, 3000, 0, &window, 900));
    ASSERT_EQ(printer.Pictures().size(), 1);
    EXPECT_EQ(printer.Pictures().first().rect.size(), QSize(1000, 500));
}

TEST(PrintWindowBitmap, NothingToPrintDrawsNothing)
{
    CapturePrinter printer;
    RedBox window;
    window.resize(0, 100);
    EXPECT_FALSE(PrintWindowBitmap(&printer, 0, 0, 4000, 0, &window, 1000));
    window.resize(200, 100);
    EXPECT_FALSE(PrintWindowBitmap(nullptr, 0, 0, 4000, 0, &window, 1000));
    EXPECT_FALSE(PrintWindowBitmap(&printer, 0, 0, 4000, 0, nullptr, 1000));
    // Checked after all three refusals: none may leave a picture behind or end a document.
    EXPECT_TRUE(printer.Pictures().isEmpty());
    EXPECT_EQ(printer.DocumentsEnded(), 0);
}

TEST(PrintWindowBitmap, DrawsOnAPdfPage)
{
    // Declared before the printer and so destroyed after it, which keeps the folder in place while
    // the printer is in use.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printwindowbitmap.pdf"));
    platform::printer::PagePrinter printer;
    printer.SetPdfFile(path);
    RedBox window;
    window.resize(200, 100);
    EXPECT_TRUE(PrintWindowBitmap(&printer, 100, 100, 2000, 0, &window));
    // The document has to be ended before the file is looked at.
    printer.EndDoc();
    QFile file(path);
    ASSERT_TRUE(file.exists());
    EXPECT_GT(file.size(), 0);
    file.remove();
}

} // namespace
