// Fixture of the layer check: the lower layer's header of a name the upper
// layer's include folder holds too.
#pragma once
int lowShared = 1;
