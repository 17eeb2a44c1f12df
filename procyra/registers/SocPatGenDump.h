// Sequencer program dumps: the chirp-sequencer program that a register
// list loads, read back from its load writes and printed item by item.
//
// Each dump captures the data words (0x6000F110.., V2 and V3 also
// 0x6000F130..) and the load commands (0x6000F104) of the list, rebuilds
// the item and content descriptors, then walks the program from item 0
// until an item repeats, is not loaded or is numbered past 31. Contents an
// item names past the sequencer's capacity (32 for V1, 64 for V2 and V3)
// are skipped like contents that were never loaded. Every line ends with
// "\r\n"; text is appended to out.
//
// With a record, the chirp and frame timing found in the walk is written
// into the record's wave 0 (ChirpsPerFrame, the four chirp times, the frame
// head and tail times, IdleFreq and TopFreq in Hz). The chip argument is
// not used.
//
// Threads: the caller's thread, no locks; the caller owns the list, the
// text and the record. registers or out null: nothing happens. A clock of
// 0 or below prints durations of 0.
#pragma once

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/RadarParameter.h"

// Stage names of the dumps: 0 "T0", 1 "T1", 2 "T2", 3 "T3", 4 "T_Pre",
// 5 "T_Nop", 6 "T_Sp1", 7 "T_Sp2", 8 "T_MC", 9 "T_PC", other "Unknown".
const char* GetSocPatGenStageName(int stage);

// V1 (Quartz A, Onyx IV): frequency step clockMHz x 2^-17; printed
// frequencies times 1 for Quartz A, 3 for every other type. Stage numbers
// come from the tag word of each content. ChirpsPerFrame: a frame head sets
// it to 0 and every chirp head adds its item's repeat count once.
VRX_EXPORT void ParserRegister_SocPatGen_V1(eRADAR_CHIP_TYPE type, CPtrCtrl* registers, CBaseStringA* out,
                                            double clockMHz, tagRADARPARAMETER* record, int chip);
// V2 (Quartz B, Onyx V): printed and stored frequencies times 9 for Onyx V.
// Also logs every item and content at level 2 before the walk.
VRX_EXPORT void ParserRegister_SocPatGen_V2(eRADAR_CHIP_TYPE type, CPtrCtrl* registers, CBaseStringA* out,
                                            double clockMHz, double frequencyStep, tagRADARPARAMETER* record,
                                            int chip);
// V3 (Quartz C): no multiplier.
VRX_EXPORT void ParserRegister_SocPatGen_V3(eRADAR_CHIP_TYPE type, CPtrCtrl* registers, CBaseStringA* out,
                                            double clockMHz, double frequencyStep, tagRADARPARAMETER* record,
                                            int chip);
