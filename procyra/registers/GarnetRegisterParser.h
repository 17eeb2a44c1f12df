// Garnet register parsers: a list of Garnet register writes back into a
// readable report and, on request, into one chip's fields of a parameter
// record (the reverse of the Garnet D and Garnet E/EH generators).
//
// Each export works through a parser object that holds an image of the
// chip's 256 registers preset with the chip's reset values; list items
// overwrite the image in order (the later write wins). Items for addresses
// outside the family's reset table are not registers of the chip: they
// change nothing and add an "Invalid Register [0x%08x]" line to the
// diagnostics text. Diagnostics lines (invalid registers, several data
// formats, invalid sizes) are logged at level 2 as they are found; they
// never reach the report.
//
// Arguments: registers holds items (address << 32 | value). An empty or
// null list returns at once (report and record untouched). A null report
// decodes nothing and leaves the record alone. report receives the text
// (what it held is dropped); record may be null; chip (0-3) selects the
// record's per-chip fields (another chip number fills nothing).
//
// What a list cannot carry comes back as the parser decodes it: the TX
// power of the measured table step whose codes equal the registers' (a
// step without measured codes shares another's codes and is never the
// answer), the RX gain of the first table row whose codes equal the
// registers' (the record receives row 0's when none matches), the realised
// frequencies, TxChannelBit and RxChannelBit in the report only. A UART
// divisor of 0 reports a rate of 0 and keeps the record's UARTBaudrate; a
// peak threshold whose shift passes 31 bits saturates at 2^31 - 1.
// Garnet E/EH store DMAThreshold as the register's field plus one, the
// threshold the generator was given; they report and store their ADC rate
// (r3A) as RawSampleRate whatever the data type, since both sample offsets
// count in its units; they accept the raw-size codes 5-7 (8, 16 and 32
// samples) that Garnet D refuses.
//
// Threads: the caller's thread, no locks; the caller owns the list, the
// report and the record.
#pragma once

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/RadarParameter.h"

VRX_EXPORT void ParserRegister_GarnetD(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                                       CBaseStringA* report, tagRADARPARAMETER* record, int chip);
// Garnet E (0x100) and Garnet EH (0x200): the chip type picks the gain
// matching rules.
VRX_EXPORT void ParserRegister_GarnetE(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                                       CBaseStringA* report, tagRADARPARAMETER* record, int chip);

// Microseconds per clock tick of a chip type: 0.04 for Garnet E and EH;
// 0.01 for Quartz A, B, C and Onyx IV; 0.02 for Onyx V; 0.005 otherwise.
double RegParser_TickTimeUS(int chipType);
