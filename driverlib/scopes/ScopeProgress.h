#pragma once

namespace trelix32 {
class frmProgress;
}

// The library's progress window as the oscilloscope read-outs use it: one
// window, loaded (hidden) on first use and unloaded by the read-out that
// showed it.
namespace scopeprogress {

// The window, loaded hidden when it is not loaded.
trelix32::frmProgress& Window();
// The window when it is loaded, else nullptr.
trelix32::frmProgress* Existing();
// Unloads the window when it is loaded.
void Unload();

// Unloads the window when the scope ends, on every path out of a read-out
// (also when a transport call fails to the client).
class UnloadOnExit {
public:
    UnloadOnExit() = default;
    ~UnloadOnExit() { Unload(); }
    UnloadOnExit(const UnloadOnExit&) = delete;
    UnloadOnExit& operator=(const UnloadOnExit&) = delete;
};

} // namespace scopeprogress
