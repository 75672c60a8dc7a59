#pragma once

#include <QString>

// The picture of a composed pulse-generator system: network boxes with
// their slots, and the coupler in its holder. The test system has no
// network count, so with it both routines end at the network count.

// Draws on the window whose name (any case) holds "SYSTEMDETAILS" (the
// open System Details window) or "PULSE1" (the main window); any other name
// draws nothing. Errors other than a missing network count reach the
// caller.
void DrawSystemPicture(const QString& windowName);

// Lays the picture out in the main window's pnlSystemHolder by coupler and
// network count, then draws it and shows the holder.
void ArrangeSystemPicture();
