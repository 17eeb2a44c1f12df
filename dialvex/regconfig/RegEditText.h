// The register texts of the Register Edit dialog, as plain functions: the
// preparation that turns C initialiser lines into address=value lines,
// the hexadecimal cell texts by register bit type, and the lines a read
// writes back. No widgets; any thread.
#pragma once

#include <cstdint>
#include <string>

// Removes every "}," then every blank, tab, '{' and '}', and turns every
// ',' into '=': "{0x6000F100, 0x00000101}," becomes "0x6000F100=0x00000101".
std::string RegEditPrepareText(const std::string& text);

// The list's address cell: "%02X" (bit type 0), "%04X" (1), "%08X" (other).
std::string RegEditAddressText(int bitType, uint32_t address);
// The list's value cell: "%04X" (bit type 0 or 1), "%08X" (other).
std::string RegEditValueText(int bitType, uint32_t value);
// One line of a read's result: "0x%02X=0x%04X\r\n" (bit type 0),
// "0x%04X=0x%04X\r\n" (1), "0x%08X=0x%08X\r\n" (other).
std::string RegEditReadLine(int bitType, uint32_t address, uint32_t value);
// The hexadecimal number at the start of text (HexStringToUint32W's rules).
uint32_t RegEditParseHex(const std::string& text);
