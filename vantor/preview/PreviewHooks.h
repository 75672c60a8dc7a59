#pragma once

#include <QString>
#include <functional>
#include <optional>

// What the preview graph reads of the main window, set by the main window
// when it exists. Unset hooks fall back as noted, so the preview also works
// (and is tested) without that window.
struct PreviewWindowHooks {
    // The Tag of the sequence panel's identifier label lblIdentifier(n). An
    // element that does not exist raises error 340. Unset: panel n shows the
    // test's n-th varied parameter (the editor builder's layout), panel 1
    // "VOLTAGE" when the test has none.
    std::function<QString(int n)> IdentifierTag;
    // The list index of the ramp selector cmbVoltAngle(n). Unset: the ramp
    // mode of the panel's variation, which is what the selector shows.
    std::function<int(int n)> VoltAngleListIndex;
    // The maximum voltage of the selected test type, as text. The configured
    // test types define none, so unset it gives nothing; tests set it.
    std::function<std::optional<QString>()> SelectedTypeMaxVoltage;
};

PreviewWindowHooks& PreviewHooks();
