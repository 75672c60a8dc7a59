#pragma once

#include <QtGlobal>

// Whether choosing the test type of the identifier asks the AC switch for
// the mains frequency (the engine factory's mains-synchronised types).
bool TypeMeasuresMains(qint16 id);
