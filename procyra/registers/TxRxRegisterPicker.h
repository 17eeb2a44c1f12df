// The TX/RX register picker: the current values of the registers that carry
// one chip's TX power and RX gain settings, taken from the register lists
// that register generation wrote into a record.
//
// Threads: the caller's thread, no locks; the caller owns the record and
// the output list.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarParameter.h"

// Appends to out (kept as it was; the new items follow) one item
// (address << 32 | value) per gain register of the record's chip family,
// in the family's order; the value is that of the first item with the
// address in the chip's source list, 0 when the list has none. The source
// list is the segment the family's generator writes its gain registers to:
// MODCALIBRATION for Quartz B and C, CHIPSTART for Onyx IV, CHIPCONFIG for
// the others. Quartz A reads receiver k's RX gain at 0x6000E254 + 0x200 x k,
// where its generator writes it. Chip types without gain registers
// (Peridot, Malachite, unknown codes), a chip outside 0..3 and null
// arguments append nothing.
VRX_EXPORT void GetChipTxRxRegisterItemList(tagRADARPARAMETER* record, int chip, CPtrCtrl* out);
