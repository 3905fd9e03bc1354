#include "browser/reset.h"
void reset() {}
