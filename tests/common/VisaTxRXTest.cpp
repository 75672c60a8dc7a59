/*
 * Checks the helpers around the instrument link: taking an address or port out of a resource name,
 * removing flow-control characters from a reply, centring a window and finding a window by process
 * id. The text helpers run on plain strings, the window tests on real widgets.
 */
#include "driverlib/transport/VisaTxRX.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(GetPortNumberTest, TakesTheAddressOrPortOutOfResourceNames)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"GPIB0::12::INSTR", "12"},
        {"gpib0::3::instr", "3"},
        {"GPIB0::30::INSTR", "30"},
        {"GPIB0::5", "5"},
        {"GPIB0", ""},
        {"GPIB0::::INSTR", ""},
        {"ASRL1::INSTR", "1"},
        {"ASRL8::INSTR", "8"},
        {"ASRL10::INSTR", "10"},  // all digits, not only the last
        {"ASRL12::INSTR", "12"},
        {"ASRL3", "3"},
        {"ASRL::INSTR", ""},
        {"", ""},
    };
    // A GPIB name yields the field after the first "::", an ASRL name the digits that follow the
    // prefix. A missing or empty field yields an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(GetPortNumber(c.name), c.expected) << c.name;
}

TEST(ExtractTheStringTest, DropsXonAndXoff)
{
    const QString xon(QChar(17));
    const QString xoff(QChar(19));
    EXPECT_EQ(ExtractTheString(xon + "1.23" + xoff + "\r"), "1.23\r");
    EXPECT_EQ(ExtractTheString(xoff + "A" + xon + xoff + "B\r\n" + xon), "AB\r\n");
    EXPECT_EQ(ExtractTheString("plain text\r\n"), "plain text\r\n");
    EXPECT_EQ(ExtractTheString(""), "");
}

TEST(WndCenterTest, CentresTheWindowOnTheScreen)
{
    QWidget window;
    window.resize(300, 200);
    window.move(0, 0);
    WNDCENTER(&window);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = window.frameGeometry();
    // One pixel of slack covers rounding: a difference of 701 halves to 350 here, and 351 would be
    // as good.
    EXPECT_LE(std::abs(frame.left() - (screen.left() + (screen.width() - frame.width()) / 2)), 1);
    EXPECT_LE(std::abs(frame.top() - (screen.top() + (screen.height() - frame.height()) / 2)), 1);
    WNDCENTER(nullptr);  // nothing to move, no error
}

TEST(GethWndFromProcessIdTest, FindsOnlyThisProcessesWindows)
{
    QWidget window;
    EXPECT_NE(GethWndFromProcessID(QCoreApplication::applicationPid()), nullptr);
    // The parent is a running process too, yet its id must find nothing.
    EXPECT_EQ(GethWndFromProcessID(getppid()), nullptr);
    EXPECT_EQ(GethWndFromProcessID(0), nullptr);
}

} // namespace
