// Fixture of the layer check: a path from this file's folder reaches up on
// line 3.
#include "../high/High.h"
