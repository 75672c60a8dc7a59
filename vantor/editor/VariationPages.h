#pragma once

// The variation pages of the editor. Page `page` is element `page` of the
// page controls' arrays, tab page `page` of Tab1 and parameter `page` of the
// selected test type; `variation` is the variation's position in
// CurrentTest. The page's option pair is optMode(counter + 1) and
// optMode(counter + 2); `counter` comes back 2 higher.

// A numeric ramp: initial value, and for a Linear or Number ramp the final
// value and the step, with the ramp-mode list ("Static", "Linear").
void BuildNumericVariationPage(int page, int variation, int& counter);

// A state list: available and selected states with Add and Clear All.
void BuildStateVariationPage(int page, int variation, int& counter);
