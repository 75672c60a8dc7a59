#pragma once

namespace trelix32 {
class FrmDownLoad;
class frmProgress;
} // namespace trelix32

// The library's download and progress windows as the generator drivers use
// them: one instance each, loaded on first use, unloaded when a transfer
// ends.
namespace downloadwindows {

trelix32::FrmDownLoad& DownloadWindow();
// Unloads the download window when it is loaded.
void UnloadDownloadWindow();

trelix32::frmProgress& ProgressWindow();
void UnloadProgressWindow();

// The hourglass over the whole application while a download runs.
void ShowHourglass();
void ShowArrow();

} // namespace downloadwindows
