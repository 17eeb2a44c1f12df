// Fixture of the layer check: named as a header of the lower layer; the
// include folders reach this one as <Shared.h>.
#pragma once
int highShared = 1;
