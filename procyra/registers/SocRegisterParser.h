// Register parsers of the system-on-chip families Quartz C, Quartz B and
// Onyx V: a register list back into a readable report and, on request,
// into one chip's fields of a parameter record (the reverse of their
// generators), followed by the dump of the sequencer program the list
// loads (V3 for Quartz C, V2 for Quartz B and Onyx V).
//
// The parsers keep an image of the list, one item per address with the
// value of the last write (SetOrAddRegisterItem); an address the list
// never writes reads as 0. The caller's list is not changed; the dump reads
// the list as passed.
//
// Arguments: registers holds items (address << 32 | value), usually the
// chip's MODCALIBRATION, CHIPSTOP, CHIPCONFIG, CHIPSTART and AONRAM items
// in that order. An empty or null list returns at once (report and record
// untouched). A null report decodes nothing and leaves the record alone.
// report receives the text (what it held is dropped); record may be null;
// chip (0-3) selects the record's per-chip fields (another chip number
// fills nothing). Diagnostics lines are logged at level 2 and never reach
// the report.
//
// Gain codes are matched against the chip's gain tables. TX codes decode
// to the measured step they belong to (steps without measured codes share
// them and are never the answer); where two RX rows carry the same codes,
// Quartz B and C take the last matching row and Onyx V the first. The record receives the stored row's value (row 0's
// when nothing matched), the report the matched value or the start value.
//
// Quartz C reads its data format as one bit each in bits 16-19 of
// 0x60001000 (bits 16 and 17 both set is "several formats"), while its
// generator writes a two-bit code in bits 16-17: a generated 1dfft (2)
// reads back as ds_raw and a generated 2dfft (3) keeps the start values. The output lanes are read from
// bits 12-14 of 0x60009000 (1, 2 or 4). A WaveCount field of 4 is
// reported as read, but only the three wave slots the chip has are
// printed and stored. An LVDS divisor of 0 reports LVDSClock 0.000 and
// leaves the record's LVDSClockMHz unchanged.
//
// Threads: the caller's thread, no locks; the caller owns the list, the
// report and the record.
#pragma once

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/RadarParameter.h"

VRX_EXPORT void ParserRegister_QuartzC(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                                       CBaseStringA* report, tagRADARPARAMETER* record, int chip);
VRX_EXPORT void ParserRegister_QuartzB(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                                       CBaseStringA* report, tagRADARPARAMETER* record, int chip);
VRX_EXPORT void ParserRegister_OnyxV(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                                     CBaseStringA* report, tagRADARPARAMETER* record, int chip);
