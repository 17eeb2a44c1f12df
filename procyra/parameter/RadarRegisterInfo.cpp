/*
 * Converts register settings between text and lists of 64-bit items that pack an address with a
 * value. The parser splits the text into blocks at blank lines, maps each bracketed header to a
 * list number and replaces that list with the "address=value" lines below it. The generators
 * append the same section layout to a string, for one chip or for the FPGA. Copy and merge work on
 * whole records, list by list.
 */
#include "procyra/parameter/RadarRegisterInfo.h"

#include "commora/NumberText.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The position in this table is the segment number, and a list number is segment *
// RADAR_REGISTER_CHIP_MAX + chip. Reordering the names would send sections to other lists.
const char* const kSegmentNames[RADAR_REGISTER_SEGMENT_COUNT] = {
    "MODCALIBRATIONREGISTER", "CHIPSTOPREGISTER", "CHIPCONFIGREGISTER", "CHIPSTARTREGISTER", "AONRAMREGISTER"};
constexpr std::string_view kFpgaSection = "[FPGACONFIGREGISTER]";

// The casts to unsigned char are needed because tolower is undefined for negative char values.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Null gives an empty view and a negative length means the text is NUL-terminated. Otherwise the
// length decides and no terminator is needed.
std::string_view Span(const char* text, int length) {
  if (!text) return {};
  return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
}

// The list a section header names: list number, or -1. `numbered` says
// whether a chip digit was present.
int ListOfHeader(std::string_view name, bool* numbered) {
  *numbered = false;
  // Counts as numbered although it has no digit, so that RadarParameter_Is_RegisterDomain accepts
  // it.
  if (EqualNoCase(name, kFpgaSection)) {
    *numbered = true;
    return RADAR_REGISTER_FPGA_LIST;
  }
  if (name.size() < 3 || name.front() != '[' || name.back() != ']') return -1;
  std::string_view inner = name.substr(1, name.size() - 2);
  for (int s = 0; s < RADAR_REGISTER_SEGMENT_COUNT; ++s) {
    std::string_view seg = kSegmentNames[s];
    if (EqualNoCase(inner, seg)) return s * RADAR_REGISTER_CHIP_MAX;  // un-numbered: chip 0
    // Allows exactly one character after the name. "[CHIPCONFIGREGISTER1]" is segment 2, chip 1,
    // so list 2 * RADAR_REGISTER_CHIP_MAX + 1. A digit past the last chip matches nothing and ends
    // in -1.
    if (inner.size() == seg.size() + 1 && EqualNoCase(inner.substr(0, seg.size()), seg)) {
      char digit = inner.back();
      if (digit >= '0' && digit < '0' + RADAR_REGISTER_CHIP_MAX) {
        *numbered = true;
        return s * RADAR_REGISTER_CHIP_MAX + (digit - '0');
      }
    }
  }
  return -1;
}

// Accepts an optional 0x prefix and drops leading zeros only while more than 8 digits remain:
// "0x0000000012" becomes "00000012" and gives 0x12. On failure *out is left alone.
bool ParseHex(std::string_view text, uint32_t* out) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  while (text.size() > 8 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 8) return false;  // wider than 32 bits
  const std::wstring wide(text.begin(), text.end());
  if (!IsHexStringW(wide.c_str(), static_cast<int>(wide.size()))) return false;  // empty, or not all digits
  *out = HexStringToUint32W(wide.c_str(), static_cast<int>(wide.size()));
  return true;
}

// Removes blanks inside the text too, so "12 34" is read as "1234".
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

// itemFormat must consume two 32-bit values, address first and then value. A null format writes no
// items.
void AppendItems(const CPtrCtrl* list, const char* itemFormat, CBaseStringA* out) {
  if (!itemFormat) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    uint64_t item = list->GetU64(i);
    out->AppendFormat(itemFormat, RadarRegister_ItemAddress(item), RadarRegister_ItemValue(item));
  }
}

}  // namespace

// Replaces the list's contents, keeping text order and duplicates. Lines that do not parse are
// skipped silently, and the result is 1 in every case, even for a null list.
int RadarParameter_ParseRegisterItem(const char* text, int length, CPtrCtrl* list) {
  if (!list) return 1;
  list->DeleteAll();
  std::string_view all = Span(text, length);
  size_t pos = 0;
  while (pos < all.size()) {
    // Either character ends a line, so "\r\n" yields an extra empty line, which is skipped below.
    size_t end = all.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line.front() == '#') continue;
    // Splits at the first '='. In "10=2=3" the value is "2=3", which is not hex, so the line is
    // dropped.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string address = WithoutBlanks(line.substr(0, eq));
    std::string value = WithoutBlanks(line.substr(eq + 1));
    uint32_t a = 0, v = 0;
    if (!ParseHex(address, &a) || !ParseHex(value, &v)) continue;
    list->AddU64(RadarRegister_MakeItem(a, v));
  }
  return 1;
}

// Stricter than the segment parser: a chip segment header without a digit gives 0 here but is
// still parsed into chip 0's list.
int RadarParameter_Is_RegisterDomain(const char* name, int length) {
  bool numbered = false;
  return ListOfHeader(Span(name, length), &numbered) >= 0 && numbered ? 1 : 0;
}

int RadarParameter_Parse_RegisterSegmentInfo(const char* name, int nameLength, const char* body, int bodyLength,
                                             tagRADAR_REGISTER_INFO* info) {
  if (!info) return 0;
  bool numbered = false;
  int list = ListOfHeader(Span(name, nameLength), &numbered);
  if (list < 0) return 0;
  std::string_view b = Span(body, bodyLength);
  RadarParameter_ParseRegisterItem(b.data(), static_cast<int>(b.size()), &info->lists[list]);
  return 1;
}

// Returns 1 if at least one block was stored. When a header occurs twice, the later block replaces
// the earlier one.
int RadarParameter_Parse_RegisterInfo(const char* text, int length, tagRADAR_REGISTER_INFO* info) {
  std::string_view all = Span(text, length);
  int result = 0;
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t end = all.find("\r\n\r\n", pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view block = all.substr(pos, end - pos);
    // For the last block this lands beyond the end of the text, which stops the loop.
    pos = end + 4;
    size_t open = block.find('[');
    if (block.empty() || open == std::string_view::npos) continue;
    size_t close = block.find(']', open);
    if (close == std::string_view::npos) continue;
    std::string_view header = block.substr(open, close - open + 1);
    // The body starts after "]\r\n"; a block that ends before that has none.
    size_t bodyStart = close + 3;
    if (bodyStart >= block.size()) continue;
    std::string_view body = block.substr(bodyStart);
    result |= RadarParameter_Parse_RegisterSegmentInfo(header.data(), static_cast<int>(header.size()), body.data(),
                                                       static_cast<int>(body.size()), info);
  }
  return result;
}

void RadarParameter_GenerateChipRegisterInfo(int chip, tagRADAR_REGISTER_INFO* info, const char* itemFormat,
                                             CBaseStringA* out) {
  if (!info || !out || chip < 0 || chip >= RADAR_REGISTER_CHIP_MAX) return;
  for (int s = 0; s < RADAR_REGISTER_SEGMENT_COUNT; ++s) {
    out->AppendFormat("[%s%d]\r\n", kSegmentNames[s], chip);
    AppendItems(info->GetList(s, chip), itemFormat, out);
    // Forms the blank line that the parser splits on, provided itemFormat ends each item with
    // "\r\n".
    out->Append("\r\n");
  }
}

void RadarParameter_GenerateFPGARegisterInfo(tagRADAR_REGISTER_INFO* info, const char* itemFormat, CBaseStringA* out) {
  if (!info || !out) return;
  out->Append("[FPGACONFIGREGISTER]\r\n");
  AppendItems(info->GetFPGAList(), itemFormat, out);
  out->Append("\r\n");
}

void RadarParameter_CopyRegisterInfo(tagRADAR_REGISTER_INFO* dst, tagRADAR_REGISTER_INFO* src) {
  if (!dst || !src || dst == src) return;
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i) dst->lists[i].CopyPtrCtrl(&src->lists[i]);
}

// Carries user edits over to new defaults, but only where the default itself did not change. With
// user 10=5 and old 10=3, a fresh 10=3 becomes 10=5, while a fresh 10=4 stays.
void RadarParameter_MergeRegisterInfo_User_Old_New(tagRADAR_REGISTER_INFO* user, tagRADAR_REGISTER_INFO* old,
                                                   tagRADAR_REGISTER_INFO* fresh) {
  if (!user || !old || !fresh) return;
  for (int l = 0; l < RADAR_REGISTER_LIST_COUNT; ++l) {
    const CPtrListCtrl& u = user->lists[l];
    const CPtrListCtrl& o = old->lists[l];
    CPtrListCtrl& n = fresh->lists[l];
    // Items are matched by position, so a list whose length differs between the three records is
    // left as it is in fresh.
    if (u.GetCount() != o.GetCount() || u.GetCount() != n.GetCount()) continue;
    for (int i = 0; i < n.GetCount(); ++i) {
      uint64_t ui = u.GetU64(i), oi = o.GetU64(i), ni = n.GetU64(i);
      uint32_t ua = RadarRegister_ItemAddress(ui), oa = RadarRegister_ItemAddress(oi), na = RadarRegister_ItemAddress(ni);
      uint32_t uv = RadarRegister_ItemValue(ui), ov = RadarRegister_ItemValue(oi), nv = RadarRegister_ItemValue(ni);
      if (ua == oa && uv != ov && na == ua && nv == ov) n.Set(i, PtrFromU64(RadarRegister_MakeItem(na, uv)));
    }
  }
}
