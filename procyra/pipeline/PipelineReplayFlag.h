// Where the pipeline learns whether it replays a recording.
//
// The replay flag lives in the live parameter record; the pipeline's
// threads read it without a lock while the pipeline runs, and it is
// written only while the pipeline is stopped. Until a flag is bound the
// pipeline runs live.
#pragma once

// Binds the flag the pipeline reads (null: never replaying). Call while
// the pipeline is stopped; the flag must outlive every later read.
void Pipeline_SetReplayFlag(const int* flag);
// Nonzero while the bound flag is nonzero.
int Pipeline_IsReplaying();
