// Where the pipeline learns whether it replays a recording.
//
// The replay flag is the leading member of the live parameter record
// (gRadarParameter.ReplayFlag). The pipeline's threads read it without a
// lock while the pipeline runs; it is written only while the pipeline is
// stopped (a pipeline start orders the write before every read).
#pragma once

// Nonzero while gRadarParameter's replay flag is set.
int Pipeline_IsReplaying();
