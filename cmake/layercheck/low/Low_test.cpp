// Tests may include any layer.
#include "high/High.h"
