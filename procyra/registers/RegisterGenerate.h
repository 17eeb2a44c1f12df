// Register generation: from one parameter record to the register lists the
// record's chips need.
//
// VRX_Interface_RadarParameter_UpdateRegister rebuilds, for the chips of
// the record, the five segment lists (MODCALIBRATION, CHIPSTOP, CHIPCONFIG,
// CHIPSTART, AONRAM) and the FPGA list. Each chip family has a generator
// class (in this folder) that works on a private deep copy of the record,
// clamps that copy to what the registers can hold and appends to the
// caller's lists; the order of appending is the order of the writes on the
// device.
//
// Threads: everything here runs on the caller's thread without locks. The
// caller owns the record and must not let another thread touch its lists
// during a call. Nothing outlives a call.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstdint>

// Regenerates the register lists of record for ChipType. Chips 0 ..
// min(ChipCount, 4) - 1 have their five lists emptied; a chip whose ChipAddr
// byte is 0 keeps them empty; the others receive their family's writes.
// The FPGA list is emptied and refilled as the family needs. idleFreqHz and
// topFreqHz (either may be null) receive the realised idle and top
// frequency of the first wave's chirp, written again by every generated
// chip. Chip codes without a generator (Malachite and unknown codes)
// change nothing, out values included. Never fails; record null is ignored.
VRX_C_EXPORT void VRX_Interface_RadarParameter_UpdateRegister(tagRADARPARAMETER* record, double* idleFreqHz,
                                                              double* topFreqHz);

// Replaces the first item of list whose address equals address by
// (address << 32 | value); appends the item when none matches. Later items
// of the same address are kept. list null is ignored.
void SetOrAddRegisterItem(CPtrCtrl* list, uint32_t address, uint32_t value);

// The word written to 0x60000030 at the end of a Quartz A or Onyx IV start
// list when the chip sits on a development board (SourceType 3 or 4); the
// chips' boot firmware waits for it. The real boot value is not known
// here: the default is a placeholder, and a program that knows the value
// sets it once before generating. Both calls may be made from any thread.
constexpr uint32_t REGGEN_DEFAULT_START_GUARD_WORD = 0x5AA5C33Cu;
uint32_t RegGen_GetStartGuardWord();
void RegGen_SetStartGuardWord(uint32_t word);

// Empties list and appends the FPGA write of a Quartz A board on a
// development board: 0x6000A008 := 1. list null is ignored.
VRX_EXPORT void GenerateFPGARegister_Quartz(CPtrCtrl* list);

// ---- Helpers shared by the generators of this folder -------------------

// Appends one register write.
inline void RegGen_Add(CPtrCtrl* list, uint32_t address, uint32_t value) {
  list->AddU64(RadarRegister_MakeItem(address, value));
}
// Appends a wait of the given microseconds.
inline void RegGen_AddDelay(CPtrCtrl* list, uint32_t microseconds) {
  RegGen_Add(list, RADAR_REGISTER_DELAY_ADDRESS, microseconds);
}

// The clock in MHz that a chip family counts its register times in: 25 for
// Garnet E and EH; 100 for Quartz A, B, C and Onyx IV; 50 for Onyx V; 200
// for Garnet D and every other code.
double RegGen_ChipClockMHz(int chipType);

// Rounds to the nearest integer, halves away from zero, and saturates into
// lo..hi; NaN gives 0 (or lo when 0 is outside lo..hi).
int64_t RegGen_Round(double value, int64_t lo, int64_t hi);
// The same with truncation toward zero.
int64_t RegGen_Trunc(double value, int64_t lo, int64_t hi);
// The same with rounding up.
int64_t RegGen_Ceil(double value, int64_t lo, int64_t hi);
// The same with rounding down.
int64_t RegGen_Floor(double value, int64_t lo, int64_t hi);

// The chips the generators walk: ChipCount bounded to the four chip slots.
int RegGen_UsedChipCount(const tagRADARPARAMETER* record);
