/*
 * Reduces the replay flag to exactly 0 or 1.
 */
#include "procyra/flow/PipelineReplayFlag.h"

#include "procyra/parameter/RadarParameter.h"

int Pipeline_IsReplaying() { return gRadarParameter.ReplayFlag ? 1 : 0; }
