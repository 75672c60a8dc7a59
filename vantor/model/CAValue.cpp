#include "vantor/model/CAValue.h"

// CAValue is complete in its header; this unit keeps one file per class.
