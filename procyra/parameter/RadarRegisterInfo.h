// Register lists of a parameter record and their text sections.
//
// A record carries per chip (up to four) five ordered lists of register
// writes (MODCALIBRATION, CHIPSTOP, CHIPCONFIG, CHIPSTART, AONRAM) and one
// list for the board's FPGA. Each list item is one 64-bit value stored in
// the item slot itself: address << 32 | value. An item whose address is
// RADAR_REGISTER_DELAY_ADDRESS is a delay item; its value is a wait in
// microseconds.
//
// Text form: a section is a header line ("[CHIPCONFIGREGISTER0]"), one
// "address = value" line per item (both hexadecimal, "0x" optional; lines
// starting with '#' are comments) and an empty line.
#pragma once

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"

#include <cstdint>

constexpr uint32_t RADAR_REGISTER_DELAY_ADDRESS = 0xFFFFFFFDu;
constexpr int RADAR_REGISTER_CHIP_MAX = 4;
constexpr int RADAR_REGISTER_SEGMENT_COUNT = 5;
constexpr int RADAR_REGISTER_LIST_COUNT = RADAR_REGISTER_SEGMENT_COUNT * RADAR_REGISTER_CHIP_MAX + 1;
constexpr int RADAR_REGISTER_FPGA_LIST = RADAR_REGISTER_LIST_COUNT - 1;

enum eRADAR_REGISTER_SEGMENT {
  RADAR_REGISTER_SEGMENT_MODCALIBRATION = 0,
  RADAR_REGISTER_SEGMENT_CHIPSTOP = 1,
  RADAR_REGISTER_SEGMENT_CHIPCONFIG = 2,
  RADAR_REGISTER_SEGMENT_CHIPSTART = 3,
  RADAR_REGISTER_SEGMENT_AONRAM = 4,
};

// One register access as handed to a device.
struct tagRADAR_REGISTER_ITEM {
  uint32_t address;
  uint32_t value;
};

inline uint64_t RadarRegister_MakeItem(uint32_t address, uint32_t value) {
  return (static_cast<uint64_t>(address) << 32) | value;
}
inline uint32_t RadarRegister_ItemAddress(uint64_t item) { return static_cast<uint32_t>(item >> 32); }
inline uint32_t RadarRegister_ItemValue(uint64_t item) { return static_cast<uint32_t>(item); }

// The 21 lists: list 4 * segment + chip, then the FPGA list (number 20).
struct VRX_EXPORT tagRADAR_REGISTER_INFO {
  CPtrListCtrl lists[RADAR_REGISTER_LIST_COUNT];

  CPtrListCtrl* GetList(int segment, int chip) { return &lists[segment * RADAR_REGISTER_CHIP_MAX + chip]; }
  const CPtrListCtrl* GetList(int segment, int chip) const {
    return &lists[segment * RADAR_REGISTER_CHIP_MAX + chip];
  }
  CPtrListCtrl* GetFPGAList() { return &lists[RADAR_REGISTER_FPGA_LIST]; }
  const CPtrListCtrl* GetFPGAList() const { return &lists[RADAR_REGISTER_FPGA_LIST]; }
};

// Replaces the items of list by the "address = value" lines of text
// (length < 0: up to the NUL). Lines that do not parse are skipped. Returns 1.
VRX_EXPORT int RadarParameter_ParseRegisterItem(const char* text, int length, CPtrCtrl* list);
// Nonzero when the first length characters of name are "[FPGACONFIGREGISTER]"
// or a numbered section name for chip 0 to 3 (case ignored).
VRX_EXPORT int RadarParameter_Is_RegisterDomain(const char* name, int length);
// Parses body into the list the header names (un-numbered names: chip 0).
// Returns 1, or 0 (nothing changed) when the header names no list.
VRX_EXPORT int RadarParameter_Parse_RegisterSegmentInfo(const char* name, int nameLength, const char* body,
                                                        int bodyLength, tagRADAR_REGISTER_INFO* info);
// Parses every register section of a text (blocks split at "\r\n\r\n").
// Nonzero when at least one block was a register section.
VRX_EXPORT int RadarParameter_Parse_RegisterInfo(const char* text, int length, tagRADAR_REGISTER_INFO* info);
// Appends the five sections of one chip (0 to 3); itemFormat takes the
// address and the value as two unsigned 32-bit arguments and carries its
// own line end ("0x%08X = 0x%08X\r\n").
VRX_EXPORT void RadarParameter_GenerateChipRegisterInfo(int chip, tagRADAR_REGISTER_INFO* info,
                                                        const char* itemFormat, CBaseStringA* out);
VRX_EXPORT void RadarParameter_GenerateFPGARegisterInfo(tagRADAR_REGISTER_INFO* info, const char* itemFormat,
                                                        CBaseStringA* out);
// Makes each of dst's lists an item-for-item copy of src's.
VRX_EXPORT void RadarParameter_CopyRegisterInfo(tagRADAR_REGISTER_INFO* dst, tagRADAR_REGISTER_INFO* src);
// Carries a user's edits of register values over into regenerated lists:
// where user and old hold one address with different values and the new
// list still has the old value there, the new list takes the user's value.
// Lists whose three lengths differ stay as generated.
VRX_EXPORT void RadarParameter_MergeRegisterInfo_User_Old_New(tagRADAR_REGISTER_INFO* user,
                                                              tagRADAR_REGISTER_INFO* old,
                                                              tagRADAR_REGISTER_INFO* fresh);
