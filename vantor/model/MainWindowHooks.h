#pragma once

#include <QString>
#include <functional>

// What the test model needs of the main window, set by the main window when
// it exists. Unset hooks fall back as noted.
struct MainWindowHooks {
    // The test type selected in the test-type list (default: the current
    // test's PulseType).
    std::function<QString()> SelectedTestTypeText;
    // Switches the status-bar timer off (false) and on (true).
    std::function<void(bool enabled)> EnableStatusTimer;
    // Shows the estimated test time and the elapsed time panels.
    std::function<void(const QString& testTime, const QString& timeGone)> ShowTestTimes;
    // Shows a line of information in the status bar's first panel.
    std::function<void(const QString& text)> ShowStatusText;
};

MainWindowHooks& ModelHooks();
