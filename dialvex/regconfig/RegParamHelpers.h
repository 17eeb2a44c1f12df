// Small derived values of a parameter record that the register
// configuration window, its panes and its dialogs share.
//
// Pure functions over a record the caller owns; any thread.
#pragma once

struct tagRADARPARAMETER;

// TX channels in use: with front-ends, four per front-end record in use;
// otherwise the set bits among each chip's TX channels over the chips in
// use (at most the four chip slots). Never below 1, so it can divide.
int GetActiveTxChannelCount(const tagRADARPARAMETER* param);

// The chip clock of the record's chip type, in MHz (ticks per microsecond).
double GetChipClockMHz(const tagRADARPARAMETER* param);

// One chirp (start + up + down + stop time) of wave in chip clock ticks; a
// negative wave means wave 0, one past the four wave records the last one.
double GetChirpPeriodTicks(const tagRADARPARAMETER* param, int wave);

// Copies into out every field of the chip and wave groups (chip
// configuration, wave count and selection, the four wave records) in which
// after differs from before; out keeps the others. Decoding registers into
// two copies of a record and taking the difference changes only what the
// registers told apart.
void TakeChangedChipAndWaveFields(tagRADARPARAMETER* out, const tagRADARPARAMETER& before,
                                  const tagRADARPARAMETER& after);
