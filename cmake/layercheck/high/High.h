// Fixture of the layer check: includes no layer.
#pragma once
int highValue = 1;
