#include "vantor/engines/CRunTime.h"
