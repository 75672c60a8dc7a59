#include "platform/ui/Dialogs.h"
#include "platform/ui/DesignFonts.h"
#include "tests/support/UnexpectedBoxes.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Shared main of every test executable: a headless QApplication, a private
// settings directory, no system GPIB library, and dialogs answered by the test responder (a dialog
// that a test did not expect fails that test).
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
    // No test reaches a real GPIB board, nor does a program a test starts:
    // the tests that load a GPIB library name it themselves.
    qputenv("VANTOR_GPIB_LIBRARY", "none");
    QTemporaryDir home;
    if (qgetenv("VANTOR_HOME").isEmpty())
        qputenv("VANTOR_HOME", home.path().toUtf8());

    QApplication app(argc, argv);
    // The windows are tested in the fonts the program uses.
    ui::UseDesignFonts();
    ::testing::InitGoogleTest(&argc, argv);

    auto& responder = ui::TestResponder::Instance();
    responder.Install();
    testsupport::FailOnUnexpectedBoxes();
    return RUN_ALL_TESTS();
}
