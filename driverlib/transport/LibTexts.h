#pragma once

#include <QString>

// The driver library's own numbered texts (English only: the library adds
// no language offset). An unknown number gives an empty text.
QString LoadLibString(int id);
