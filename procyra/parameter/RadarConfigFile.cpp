// Writer and reader of "Radar_Config.ini".
#include "procyra/parameter/RadarConfigFile.h"

#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/NumberText.h"
#include "commora/PathUtil.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/RadarRegisterInfo.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using S = eRadarKeywordSet;

// ---------------------------------------------------------------------------
// Writing

class Writer {
public:
  // The string is borrowed and must outlive the writer. Text is added after whatever it already
  // holds, so the version block written earlier stays in place.
  explicit Writer(CBaseStringA* out) : m_out(out) {}

  void Header(const char* name) { m_out->AppendFormat("[%s]\r\n", name); }
  // SplitBlocks cuts the file at this empty line. Without it the next header would be read as a
  // line of this section's body.
  void End() { m_out->Append("\r\n"); }
  void Comment(const char* text) { m_out->AppendFormat("%s\r\n", text); }
  void Int(const char* key, int v) { m_out->AppendFormat("%s = %d\r\n", key, v); }
  void Hex4(const char* key, int v) { m_out->AppendFormat("%s = 0x%04x\r\n", key, v); }
  // Key and value are formatted in separate steps because the value's format comes from the field
  // table: 0.5 under NoiseCoef with "%.3f" gives "NoiseCoef = 0.500".
  void Real(const char* key, const char* format, double v) {
    m_out->AppendFormat("%s = ", key);
    m_out->AppendFormat(format, v);
    m_out->Append("\r\n");
  }
  void Text(const char* key, const char* text) { m_out->AppendFormat("%s = %s\r\n", key, text); }
  // The file holds the keyword's name, so it does not depend on the number behind it; the reader
  // looks the name up in the same set.
  void Keyword(const char* key, S set, int value) { Text(key, RadarKeyword_Write(set, value)); }

  // Values joined by ",".
  template <typename T>
  void List(const char* key, const T* values, int count, const char* format) {
    // A count of 0 leaves an empty value, which the list readers take as one entry of 0.
    m_out->AppendFormat("%s = ", key);
    for (int i = 0; i < count; ++i) {
      if (i) m_out->Append(',');
      AppendValue(format, values[i]);
    }
    m_out->Append("\r\n");
  }
  // One group per chip joined by ";", the first `perGroup` values of each
  // chip joined by ",".
  template <typename T>
  void Groups(const char* key, const T (*rows)[RADAR_MAX_CHANNEL_COUNT], int groups, int perGroup,
              const char* format) {
    // Two chips with the values 1,2 and 3,4 give "1,2;3,4". A row is RADAR_MAX_CHANNEL_COUNT long
    // even when perGroup is smaller; the channels past perGroup are not written.
    m_out->AppendFormat("%s = ", key);
    for (int g = 0; g < groups; ++g) {
      if (g) m_out->Append(';');
      for (int i = 0; i < perGroup; ++i) {
        if (i) m_out->Append(',');
        AppendValue(format, rows[g][i]);
      }
    }
    m_out->Append("\r\n");
  }
  // For codecs that build a whole line themselves, such as the angle pairs and the chip addresses.
  // They have to add the line end too.
  CBaseStringA* Out() { return m_out; }

private:
  // The overloads choose the type that is passed through the variadic call: double, int or
  // unsigned. The format named in a table row therefore has to fit the element type of its member.
  void AppendValue(const char* format, double v) { m_out->AppendFormat(format, v); }
  void AppendValue(const char* format, int32_t v) { m_out->AppendFormat(format, static_cast<int>(v)); }
  void AppendValue(const char* format, uint16_t v) { m_out->AppendFormat(format, static_cast<unsigned>(v)); }
  CBaseStringA* m_out;
};


// ---------------------------------------------------------------------------
// Reading

constexpr const char* kBlanks = " \t";

// Returns a view into s, so it is valid only as long as the characters of s. A "\r" is not a blank
// here, which is why TrimmedLines removes it before trimming.
std::string_view Trim(std::string_view s) {
  size_t a = s.find_first_not_of(kBlanks);
  // Text of nothing but blanks ends here; substr with npos as its start would throw.
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(kBlanks);
  return s.substr(a, b - a + 1);
}

// Inner blanks go as well, so "Data Port" and "DataPort" name the same key and "1, 2" reads like
// "1,2".
std::string WithoutBlanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

// Keys are ASCII; folding only A-Z keeps the locale's table out of a loop
// that runs for every line against every field.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Equal sizes let the loop index b with the positions of a.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// key equals prefix followed by name, ignoring case.
bool KeyIs(std::string_view key, std::string_view prefix, std::string_view name) {
  // The size test comes first and keeps both substr calls in range. The prefix "Tourmaline0_" (12
  // characters) and the name "TxGain" (6) fit a key of 18, and no joined string has to be built.
  return key.size() == prefix.size() + name.size() && EqualNoCase(key.substr(0, prefix.size()), prefix) &&
         EqualNoCase(key.substr(prefix.size()), name);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  // Yields at least one part and keeps empty ones: "a;" gives "a" and "", and empty text gives one
  // empty part. The parts are views into text. The separator must not be empty, or pos would not
  // advance.
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (true) {
    size_t end = text.find(separator, pos);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, end - pos));
    pos = end + separator.size();
  }
}

std::vector<std::string_view> SplitAny(std::string_view text, const char* separators) {
  // Each character of separators cuts by itself, so "1,2;3" gives three parts. Split instead
  // treats its separator as one unit, as "\r\n" needs.
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (true) {
    size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

// atoi: optional sign and decimal digits up to the first other character;
// no digits give 0; values beyond the int range saturate.
int AtoI(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Capping here keeps long digit runs from overflowing v. One above INT_MAX is kept so that the
    // negative limit can be reached: "-99999999999" ends as -2147483648 and "99999999999" as
    // 2147483647.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  v = negative ? -v : v;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

double AtoF(std::string_view s) {
  // strtod needs a terminated string, and a view into a longer text does not end with a NUL, hence
  // the copy. Text without a leading number gives 0.
  std::string text(s);
  return std::strtod(text.c_str(), nullptr);
}

// Hexadecimal with or without "0x"; stops at the first other character.
uint32_t HexToU32(std::string_view s) {
  // The parser takes wide text, so the bytes are widened one by one; ASCII digits and letters keep
  // their values.
  const std::wstring wide(s.begin(), s.end());
  return HexStringToUint32W(wide.c_str(), static_cast<int>(wide.size()));
}

// A list value: hexadecimal when written "0x...", else decimal.
int64_t ListInt(std::string_view s) {
  // The sign is taken off before the "0x" test, so "-0x10" gives -16. Without "0x" the number is
  // decimal: "10" is 10 here, while a Hex4 field reads the same text as 16. The 64-bit result
  // holds "0xFFFFFFFF" as 4294967295 until the caller casts it.
  s = Trim(s);
  bool negative = !s.empty() && s[0] == '-';
  std::string_view digits = negative ? s.substr(1) : s;
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    int64_t v = HexToU32(digits);
    return negative ? -v : v;
  }
  return AtoI(s);
}

// Fills out from the start and drops the values beyond capacity. Elements past the returned count
// keep what they held, so a short list changes just its own entries. An empty value still counts
// as one entry and stores 0.
template <typename T>
int ReadIntList(std::string_view value, T* out, int capacity, const char* separators = ",;") {
  int count = 0;
  for (std::string_view part : SplitAny(value, separators)) {
    if (count >= capacity) break;
    out[count++] = static_cast<T>(ListInt(part));
  }
  return count;
}

int ReadRealList(std::string_view value, double* out, int capacity, const char* separators = ",;") {
  // Follows the rules of ReadIntList: surplus values are dropped, elements past the returned count
  // stay, and a part without a number stores 0.
  int count = 0;
  for (std::string_view part : SplitAny(value, separators)) {
    if (count >= capacity) break;
    out[count++] = AtoF(part);
  }
  return count;
}

// Groups split at ";" (one per chip), values of a group at ",".
template <typename T, typename Read>
void ReadGroups(std::string_view value, T (*rows)[RADAR_MAX_CHANNEL_COUNT], Read read) {
  // Groups past the chip limit are dropped, and rows without a group keep their values. An empty
  // group is no skip: in "1,2;;5,6" chip 1 gets 0 in its first channel and keeps its other
  // channels.
  std::vector<std::string_view> groups = Split(value, ";");
  for (int g = 0; g < static_cast<int>(groups.size()) && g < RADAR_MAX_CHIP_COUNT; ++g)
    read(groups[g], rows[g], RADAR_MAX_CHANNEL_COUNT, ",");
}

void ReadIntGroups(std::string_view value, int32_t (*rows)[RADAR_MAX_CHANNEL_COUNT]) {
  // ReadIntList is a template, so its bare name cannot be passed as a callable; the lambda fixes
  // the element type through out. ReadRealList is a plain function and is handed over directly.
  ReadGroups(value, rows, [](std::string_view v, int32_t* out, int cap, const char* sep) {
    ReadIntList(v, out, cap, sep);
  });
}
void ReadRealGroups(std::string_view value, double (*rows)[RADAR_MAX_CHANNEL_COUNT]) {
  ReadGroups(value, rows, ReadRealList);
}

// One "Key = value" line of a block body.
struct KeyLine {
  std::string key;       // blanks removed
  std::string value;     // blanks removed
  std::string rawValue;  // trimmed, inner blanks kept
};

// firstLine: the number of the body's first line in the file, for the log.
std::vector<KeyLine> KeyLines(std::string_view body, int firstLine) {
  std::vector<KeyLine> lines;
  int number = firstLine;
  for (std::string_view line : Split(body, "\r\n")) {
    // The number moves on before the line is judged, so empty and comment lines count and the
    // logged number matches the file.
    const int lineNumber = number++;
    line = Trim(line);
    // "#" starts a comment only as the first character of a line. Further in, it belongs to the
    // key or the value.
    if (line.empty() || line.front() == '#') continue;
    KeyLine k;
    // The first "=" divides the line; any later one stays in the value, so a path may contain it.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      DbgOutputA(3, "Radar configuration: line %d is not \"key = value\" and is not read: %.*s\r\n", lineNumber,
                 static_cast<int>(std::min<size_t>(line.size(), 60)), line.data());
      // Without the added "\n" a bare word such as "DataPort" would match its field with an empty
      // value and set it to 0. No field key holds a line end.
      k.key = WithoutBlanks(line) + "\n";  // matches no key
    } else {
      k.key = WithoutBlanks(line.substr(0, eq));
      // The record keeps C strings: a value ends at a NUL byte. Trimmed
      // after the cut, so a blank before the NUL is not kept (the next load
      // would lose it).
      std::string_view value = line.substr(eq + 1);
      k.rawValue = std::string(Trim(value.substr(0, value.find('\0'))));
      k.value = WithoutBlanks(k.rawValue);
    }
    lines.push_back(std::move(k));
  }
  return lines;
}

using Handler = std::function<void(const KeyLine&)>;
// Ties one key to an action. The legacy chip keys use these because one of their lines may change
// several members or the state of the load.
struct KeyHandler {
  std::string key;
  Handler handle;
};

// Hands each line to the handler of its key; unmatched lines are logged
// under the section's name when one is given.
void Dispatch(const std::vector<KeyLine>& lines, const std::vector<KeyHandler>& handlers, const char* reportAs) {
  // The lines drive the loop, so handlers run in file order and the last of several lines with the
  // same key has the final word.
  for (const KeyLine& line : lines) {
    bool matched = false;
    for (const KeyHandler& h : handlers)
      if (EqualNoCase(line.key, h.key)) {
        h.handle(line);
        matched = true;
        break;
      }
    // A null name keeps this silent, for a pass that also meets lines meant for another pass.
    if (!matched && reportAs) DbgOutputA(2, "Unknown tag in [%s] Field!\r\n", reportAs);
  }
}

// The handler holds a raw pointer to the field and must not outlive the record.
Handler IntTo(int32_t* field) {
  return [field](const KeyLine& l) { *field = AtoI(l.value); };
}
Handler KeywordTo(int32_t* field, S set) {
  return [field, set](const KeyLine& l) { *field = RadarKeyword_Read(set, l.value.c_str()); };
}

// State of one load: the legacy gain keys' levels and codes belong to the
// file being read, never to the process.
struct LoadContext {
  tagRADARPARAMETER* p;
  bool older = false;
  // The arrays start at zero, so a chip without a level line counts as level 0 and one without a
  // code line as code 0.
  int txLevel[RADAR_MAX_CHIP_COUNT] = {};
  int txCode[RADAR_MAX_CHIP_COUNT] = {};
  int rxCode[RADAR_MAX_CHIP_COUNT] = {};
};


// The TX power of the legacy gain keys: row 0, 13 or 25 by level plus the
// chip's code. Rows outside the table give row 0.
void ApplyLegacyTxGain(LoadContext& ctx, int chip) {
  tagRADAR_CHIP_CONFIG_INFO& c = ctx.p->CHIPCONFIGINFO;
  // The first table row of each level. Level 1 with code 3 gives row 13 + 3 = 16.
  static const int kLevelRow[3] = {0, 13, 25};
  // Summed in 64 bits because the code comes unchecked from the file: 25 plus INT_MAX does not fit
  // an int. A sum outside 0..INT_MAX is passed on as -1.
  int64_t row = int64_t{kLevelRow[std::clamp(ctx.txLevel[chip], 0, 2)]} + ctx.txCode[chip];
  int index = row < 0 || row > INT_MAX ? -1 : static_cast<int>(row);
  double pout = GetTxGainConfig(RadarChipType(c.ChipType), RadarPackageType(c.PackageType), index)->POutdBm;
  // The legacy keys know one power per chip, so it goes to each TX channel of that chip.
  std::fill(std::begin(c.TxPOutdBm[chip]), std::end(c.TxPOutdBm[chip]), pout);
}

std::vector<KeyHandler> LegacyChipHandlers(LoadContext& ctx) {
  tagRADAR_CHIP_CONFIG_INFO& c = ctx.p->CHIPCONFIGINFO;
  // This lambda is local, so the handlers copy it. c refers into the record and ctx belongs to the
  // caller, so both may be captured by reference and still hold after this function has returned.
  auto allChips = [](int32_t* field, int32_t v) {
    for (int k = 0; k < RADAR_MAX_CHIP_COUNT; ++k) field[k] = v;
  };
  return {
      {"CascadingMode",
       [&c](const KeyLine& l) {
         // Any other text matches none of the three names and leaves the chip count alone.
         if (EqualNoCase(l.value, "1Chip")) c.ChipCount = 1;
         if (EqualNoCase(l.value, "2Chip")) c.ChipCount = 2;
         if (EqualNoCase(l.value, "4Chip")) c.ChipCount = 4;
       }},
      {"TxOff", [&c](const KeyLine& l) { c.TxChannelBit[0] = AtoI(l.value) == 0 ? 1 : 0; }},
      {"TxType",
       [&c, allChips](const KeyLine& l) {
         // -1 has all bits set, so it fits any number of channels. Names other than these two
         // leave the masks as they are.
         if (EqualNoCase(l.value, "TxOFF")) allChips(c.TxChannelBit, 0);
         if (EqualNoCase(l.value, "Tx1")) allChips(c.TxChannelBit, -1);
       }},
      {"RxType",
       [&c, allChips](const KeyLine& l) {
         // One bit per receive channel, so Rx3 is bit 2 and has the value 4. The mask goes to
         // every chip, and an unknown name changes nothing.
         static const struct {
           const char* name;
           int bits;
         } kTypes[] = {{"RxOFF", 0}, {"Rx_ALL", -1}, {"Rx1", 1}, {"Rx2", 2}, {"Rx3", 4}, {"Rx4", 8}};
         for (const auto& t : kTypes)
           if (EqualNoCase(l.value, t.name)) allChips(c.RxChannelBit, t.bits);
       }},
      {"DSInterval", IntTo(&c.MCUDSRate)},
      {"DSRate", IntTo(&c.MCUDSRate)},
      {"EnableLowPower", IntTo(&c.LowPowerLevel)},
      {"DMAThreshold", [&c, allChips](const KeyLine& l) { allChips(c.DMAThreshold, AtoI(l.value)); }},
      {"SPISlaveMode", [&c, allChips](const KeyLine& l) { allChips(c.SPISlaveMode, AtoI(l.value)); }},
      {"SPIClockDiv",
       [&c](const KeyLine& l) {
         // Turns a divisor into a clock: with a base of 600 a divisor of 12 gives 50 MHz. The base
         // depends on ChipType, so the chip type has to be read before this handler runs.
         const double base = RadarChipTraits(c.ChipType).spiClockBaseMHz;
         if (base == 0) return;
         double div[RADAR_MAX_CHIP_COUNT];
         int n = ReadRealList(l.value, div, RADAR_MAX_CHIP_COUNT);
         for (int k = 0; k < n; ++k)
           if (div[k] != 0) c.SPIClockMHz[k] = base / div[k];  // a zero divisor leaves the clock
       }},
      {"SPIMerged",
       [&c](const KeyLine& l) {
         // The flags start at 0, so chips missing from the list get two channels like those marked
         // 0. A lone "1" gives the first chip one channel and the others two.
         int flags[RADAR_MAX_CHIP_COUNT] = {};
         ReadIntList(l.value, flags, RADAR_MAX_CHIP_COUNT);
         for (int k = 0; k < RADAR_MAX_CHIP_COUNT; ++k) c.SPIChannels[k] = flags[k] ? 1 : 2;
       }},
      {"LVDSClock", [&c](const KeyLine& l) { ReadRealList(l.value, c.LVDSClockMHz, RADAR_MAX_CHIP_COUNT); }},
      {"HighPassFilterFreq", KeywordTo(&c.HPFType, S::HPFType)},
      {"TxPOutdBm",
       [&c](const KeyLine& l) {
         // Splits at "," alone, so "10;12" is a single part that parses as 10 and fills all
         // channels of chip 0. ReadFields later reads the same line as groups and sets the first
         // channel of chips 0 and 1 to 10 and 12.
         double v[RADAR_MAX_CHIP_COUNT];
         int n = ReadRealList(l.value, v, RADAR_MAX_CHIP_COUNT, ",");
         for (int k = 0; k < n; ++k) std::fill(std::begin(c.TxPOutdBm[k]), std::end(c.TxPOutdBm[k]), v[k]);
       }},
      {"RxGaindB",
       [&c](const KeyLine& l) {
         // Works like TxPOutdBm above: this per-chip fill comes first, and the later read as
         // groups replaces the channels that the line names.
         double v[RADAR_MAX_CHIP_COUNT];
         int n = ReadRealList(l.value, v, RADAR_MAX_CHIP_COUNT, ",");
         for (int k = 0; k < n; ++k) std::fill(std::begin(c.RxGaindB[k]), std::end(c.RxGaindB[k]), v[k]);
       }},
      {"TxGainLevel",
       [&ctx](const KeyLine& l) {
         int k = 0;
         for (std::string_view name : SplitAny(l.value, ",;")) {
           if (k >= RADAR_MAX_CHIP_COUNT) break;
           // A chip beyond the end of the list keeps its level; a name that is neither of the two,
           // even an empty one, means level 1.
           ctx.txLevel[k++] = EqualNoCase(name, "Professional") ? 0 : (EqualNoCase(name, "Special") ? 2 : 1);
         }
         // Recomputes all chips, named or not, from the levels and codes known so far. TxGainCode
         // does the same for its own chips, so the two keys may stand in either order.
         for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) ApplyLegacyTxGain(ctx, chip);
       }},
      {"TxGainCode",
       [&ctx](const KeyLine& l) {
         // The codes stay in ctx, so a TxGainLevel line further down can still add them to its
         // rows.
         int n = ReadIntList(l.value, ctx.txCode, RADAR_MAX_CHIP_COUNT);
         for (int chip = 0; chip < n; ++chip) ApplyLegacyTxGain(ctx, chip);
       }},
      {"RxGainCode",
       [&ctx, &c](const KeyLine& l) {
         int n = ReadIntList(l.value, ctx.rxCode, RADAR_MAX_CHIP_COUNT);
         // The RX code is the table row itself; no level is added to it.
         for (int chip = 0; chip < n; ++chip) {
           double gain =
               GetRxGainConfig(RadarChipType(c.ChipType), RadarPackageType(c.PackageType), ctx.rxCode[chip])->GaindB;
           std::fill(std::begin(c.RxGaindB[chip]), std::end(c.RxGaindB[chip]), gain);
         }
       }},
  };
}

// ---------------------------------------------------------------------------
// Field tables: one per section, in the order the keys are written. A field
// names its key, the member it holds, how the value is written and read,
// and an older spelling of the key.

// The counts a list or per-chip group is written with, from the record
// being written; a reader fills up to the member's own capacity.
struct Shape {
  int chips;            // used chips, at least one
  int virtualChannels;  // TX x RX channels, capped to the tables
  int txPerChip;
  int rxPerChip;
};

template <typename Sec>
struct Codec {
  // Plain function pointers, to which only lambdas without captures convert. That is why the
  // codecs below take the member and the format as template arguments. Both functions get the
  // whole section, so a codec is not tied to a single member.
  void (*write)(Writer& w, const char* key, const Sec& s, const Shape& shape);
  void (*read)(Sec& s, const KeyLine& line);
};

// When the older spelling of a key is read: beside the key, or only in a
// file of an older version and after the current keys (so it wins).
enum class Spelling { AnyVersion, OlderVersion };

template <typename Sec>
struct Field {
  // Compared without regard to case, with the section's prefix in front where there is one.
  const char* key;
  Codec<Sec> codec;
  // Compared without any prefix: the older "TxGain" belongs to front-end 0 but does not say so.
  const char* legacy = nullptr;
  Spelling legacyIn = Spelling::AnyVersion;
  const char* comment = nullptr;  // written above the key, lines ended by "\r\n"
};

// Splits a pointer-to-member type into its class and the member's type, so a codec given just
// &PR::SupportVersion knows both. For any other type it stays undefined and fails to compile.
template <typename>
struct MemberOf;
template <typename C, typename T>
struct MemberOf<T C::*> {
  using Class = C;
  using Type = T;
};
template <auto M>
using SecOf = typename MemberOf<decltype(M)>::Class;
template <auto M>
using TypeOf = typename MemberOf<decltype(M)>::Type;

// Number formats as written.
constexpr char kDec[] = "%d";
// These are named arrays because a string literal cannot be a template argument.
constexpr char kHex4[] = "0x%04x";
constexpr char kF1[] = "%.1f";
constexpr char kF2[] = "%.2f";
constexpr char kF3[] = "%.3f";
constexpr char kF4[] = "%.4f";
constexpr char kF6[] = "%.6f";
constexpr char kE6[] = "%.6e";

// How many values of a list are written.
enum class Count { All, Chips, VirtualChannels };
enum class PerChip { Tx, Rx };

// all is the member's own length. It does not limit the other two counts, so a member written by
// chips or by virtual channels has to be at least that long.
int ListCount(Count count, int all, const Shape& shape) {
  switch (count) {
    case Count::Chips:
      return shape.chips;
    case Count::VirtualChannels:
      return shape.virtualChannels;
    case Count::All:
      break;
  }
  return all;
}

template <auto M>
constexpr Codec<SecOf<M>> Int() {
  // The cast to the member's type lets one codec serve different integer types. A value without
  // digits stores 0.
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape&) { w.Int(key, s.*M); },
          [](SecOf<M>& s, const KeyLine& l) { s.*M = static_cast<TypeOf<M>>(AtoI(l.value)); }};
}

// Read values outside [Lo, Hi] are clamped.
template <auto M, int Lo, int Hi>
constexpr Codec<SecOf<M>> Clamped() {
  // The limits apply to reading; writing puts out what the record holds. With bounds starting at
  // 1, "ChipCount = 0" is read as 1.
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape&) { w.Int(key, s.*M); },
          [](SecOf<M>& s, const KeyLine& l) { s.*M = std::clamp(AtoI(l.value), Lo, Hi); }};
}

template <auto M>
constexpr Codec<SecOf<M>> Hex4() {
  // The text is hexadecimal with or without "0x", so a hand-written "10" becomes 16.
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape&) { w.Hex4(key, s.*M); },
          [](SecOf<M>& s, const KeyLine& l) { s.*M = static_cast<TypeOf<M>>(HexToU32(l.value)); }};
}

template <auto M, const char* Format>
constexpr Codec<SecOf<M>> Real() {
  // Saving and loading keeps just the digits that Format prints: 0.12345 with kF3 is written as
  // 0.123 and comes back as that.
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape&) { w.Real(key, Format, s.*M); },
          [](SecOf<M>& s, const KeyLine& l) { s.*M = AtoF(l.value); }};
}

template <auto M, S Set>
constexpr Codec<SecOf<M>> Keyword() {
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape&) { w.Keyword(key, Set, s.*M); },
          [](SecOf<M>& s, const KeyLine& l) { s.*M = RadarKeyword_Read(Set, l.value.c_str()); }};
}

// The choice is made at compile time. With a plain if, the branch not taken would still be
// compiled, and ReadRealList accepts no integer array.
template <typename T>
void ReadList(std::string_view value, T* out, int capacity) {
  if constexpr (std::is_same_v<T, double>)
    ReadRealList(value, out, capacity);
  else
    ReadIntList(value, out, capacity);
}

// Values joined by ","; read split at "," or ";".
template <auto M, const char* Format, Count N = Count::All>
constexpr Codec<SecOf<M>> List() {
  // Writing stops at the count that N asks for, while reading fills up to the member's full
  // length. A file with more entries than the present chips use therefore loses none that fit the
  // array.
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape& shape) {
            w.List(key, s.*M, ListCount(N, static_cast<int>(std::size(s.*M)), shape), Format);
          },
          [](SecOf<M>& s, const KeyLine& l) { ReadList(l.value, s.*M, static_cast<int>(std::size(s.*M))); }};
}

// Row `Row` of a two-level member, as a list.
template <auto M, int Row, const char* Format>
constexpr Codec<SecOf<M>> RowList() {
  // Gives each row of a two-dimensional member its own key, as the channel registers of a
  // front-end need.
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape&) {
            w.List(key, (s.*M)[Row], static_cast<int>(std::size((s.*M)[Row])), Format);
          },
          [](SecOf<M>& s, const KeyLine& l) {
            ReadList(l.value, (s.*M)[Row], static_cast<int>(std::size((s.*M)[Row])));
          }};
}

// One group per chip joined by ";", the chip's TX or RX channels joined by
// ",".
template <auto M, const char* Format, PerChip Per>
constexpr Codec<SecOf<M>> Groups() {
  // Two chips with two TX channels each come out as "12.00,12.00;11.00,11.00". The counts come
  // from the shape, not from the member's dimensions.
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape& shape) {
            w.Groups(key, s.*M, shape.chips, Per == PerChip::Tx ? shape.txPerChip : shape.rxPerChip, Format);
          },
          [](SecOf<M>& s, const KeyLine& l) {
            // The member is a two-dimensional array, so its extents are stripped before the
            // element type can choose the parser.
            if constexpr (std::is_same_v<std::remove_all_extents_t<TypeOf<M>>, double>)
              ReadRealGroups(l.value, s.*M);
            else
              ReadIntGroups(l.value, s.*M);
          }};
}

// "a,b,invert,spacing;" per pair in use; reading resets the whole table,
// then group k fills entry k when it has exactly four parts.
template <auto M>
constexpr Codec<SecOf<M>> AngleTable() {
  return {[](Writer& w, const char* key, const SecOf<M>& s, const Shape& shape) {
            CBaseStringA* out = w.Out();
            out->AppendFormat("%s = ", key);
            for (int i = 0; i < shape.virtualChannels; ++i) {
              const tagRADAR_ANGLE_PAIR_INFO& a = (s.*M)[i];
              // One channel at 0 or above is enough for the pair to be written.
              if (a.ChannelA >= 0 || a.ChannelB >= 0)
                out->AppendFormat("%d,%d,%d,%.3f;", a.ChannelA, a.ChannelB, a.PhaseInvert, a.Spacing);
            }
            out->Append("\r\n");
          },
          [](SecOf<M>& s, const KeyLine& l) {
            tagRADAR_ANGLE_PAIR_INFO* table = s.*M;
            // Clears the table first, so pairs from the defaults or an earlier line do not remain
            // behind a shorter list. An empty value thus removes all pairs, while a missing key
            // keeps the defaults.
            for (int i = 0; i < RADAR_MAX_ANGLE_PAIR_COUNT; ++i) table[i] = tagRADAR_ANGLE_PAIR_INFO{};
            std::vector<std::string_view> groups = Split(l.value, ";");
            for (int k = 0; k < static_cast<int>(groups.size()) && k < RADAR_MAX_ANGLE_PAIR_COUNT; ++k) {
              std::vector<std::string_view> parts = Split(groups[k], ",");
              // The writer ends each pair with ";", so the last group is empty, has one part and
              // is passed over here. A group with another number of parts leaves its entry at the
              // default but still uses up its index.
              if (parts.size() != 4) continue;
              table[k].ChannelA = AtoI(parts[0]);
              table[k].ChannelB = AtoI(parts[1]);
              table[k].PhaseInvert = AtoI(parts[2]);
              table[k].Spacing = AtoF(parts[3]);
            }
          }};
}

void WriteServerAddr(Writer& w, const char* key, const tagRADAR_NETDATA_INFO& nd, const Shape&) {
  // The length is bounded by the field, so an address that fills it without a NUL is not read past
  // its end; the copy supplies the terminator.
  std::string addr(nd.ServerAddr, strnlen(nd.ServerAddr, RADAR_SERVER_ADDR_LENGTH));
  w.Text(key, addr.c_str());
}
void ReadServerAddr(tagRADAR_NETDATA_INFO& nd, const KeyLine& l) {
  // Cut to the field, then trimmed again: a blank left at the cut would be
  // lost by the next load.
  std::string_view cut(l.rawValue);
  // One character less than the field, so the zero byte from the memset below closes the text.
  cut = Trim(cut.substr(0, RADAR_SERVER_ADDR_LENGTH - 1));
  std::memset(nd.ServerAddr, 0, sizeof(nd.ServerAddr));
  // Trim returns an empty view with a null pointer for blank text, and memcpy must not be given
  // one.
  if (!cut.empty()) std::memcpy(nd.ServerAddr, cut.data(), cut.size());
}

void WriteDataPath(Writer& w, const char* key, const tagRADAR_DATASAVE_INFO& ds, const Shape&) {
  // The path is turned into UTF-8 and then made relative to the program's folder. ReadDataPath
  // resolves it against the same folder, so both sides have to agree on that base.
  std::string path = WideToUtf8(ds.DataPath, static_cast<int>(wcsnlen(ds.DataPath, RADAR_PATH_LENGTH)));
  CBaseStringA relative;
  GetFileRelativePathA(path.c_str(), GetProgramFolder().c_str(), &relative);
  // A folder name that begins with a blank (a drive path "C: x" gives one)
  // would lose it to the reader's trim: "./" keeps it.
  std::string text = relative.GetString();
  if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.insert(0, "./");
  w.Text(key, text.c_str());
}
void ReadDataPath(tagRADAR_DATASAVE_INFO& ds, const KeyLine& l) {
  CBaseStringA absolute;
  // Uses rawValue because folder names may contain blanks, which are missing from value.
  GetFileAbsolutePathA(&absolute, l.rawValue.c_str(), GetProgramFolder().c_str());
  std::wstring wide = Utf8ToWide(absolute.GetString());
  // Cut to the field, then trimmed again: a blank left at the cut would be
  // lost by the next load (where the cut falls depends on the program's
  // folder).
  wide.resize(std::min(wide.size(), static_cast<size_t>(RADAR_PATH_LENGTH - 1)));
  // For a path of nothing but blanks the search gives npos; npos + 1 is 0, so the whole text is
  // erased.
  wide.erase(wide.find_last_not_of(L" \t") + 1);
  std::wmemset(ds.DataPath, 0, RADAR_PATH_LENGTH);
  // At most RADAR_PATH_LENGTH - 1 characters are copied, so the last element keeps its zero from
  // the line above.
  std::wcsncpy(ds.DataPath, wide.c_str(), RADAR_PATH_LENGTH - 1);
}

void WriteChipAddr(Writer& w, const char* key, const tagRADAR_CHIP_CONFIG_INFO& c, const Shape&) {
  // Writes four addresses whatever the number of used chips. The "0x" matters, as ReadIntList
  // takes digits without it as decimal. The blanks after the commas are already gone when the
  // value is read.
  w.Out()->AppendFormat("%s = 0x%02x, 0x%02x, 0x%02x, 0x%02x\r\n", key, c.ChipAddr[0], c.ChipAddr[1], c.ChipAddr[2],
                        c.ChipAddr[3]);
}
void ReadChipAddr(tagRADAR_CHIP_CONFIG_INFO& c, const KeyLine& l) {
  ReadIntList(l.value, c.ChipAddr, RADAR_MAX_CHIP_COUNT);
}

// Written by its name, read as a keyword.
void WriteDataType(Writer& w, const char* key, const tagRADAR_CHIP_CONFIG_INFO& c, const Shape&) {
  w.Text(key, RadarParameter_GetDataTypeName(c.DataType));
}

// Four steps per line, one line per group of four.
void WritePhaseShift(Writer& w, const char* key, const tagTOURMALINE_CHIP_INFO& fe, const Shape&) {
  // Each group of four becomes a line with the same key, so this codec may write several lines, or
  // none for an empty list. A remainder of fewer than four is not written.
  for (int g = 0; g + 4 <= fe.PhaseShift.GetCount(); g += 4) {
    double step[4];
    for (int k = 0; k < 4; ++k) step[k] = RadarParameter_PhaseShiftValue(fe.PhaseShift.GetU64(g + k));
    w.List(key, step, 4, "%.2f");
  }
}
void ReadPhaseShift(tagTOURMALINE_CHIP_INFO& fe, const KeyLine& l) {
  // Values missing from the line count as 0, so a line adds exactly four steps. It appends instead
  // of replacing, which is how the repeated lines of one front-end build up the list again.
  double step[4] = {0.0, 0.0, 0.0, 0.0};
  ReadRealList(l.value, step, 4);
  for (double v : step) fe.PhaseShift.AddU64(RadarParameter_PhaseShiftItem(v));
}

using PR = tagRADAR_PROTOCOL_INFO;
// One row serves both directions: WriteFields goes through the rows from the top and ReadFields
// looks keys up in them. A new key needs no more than a row here, and moving a row changes the
// order in the file.
const Field<PR> kProtocol[] = {
    {"SupportVersion", Int<&PR::SupportVersion>()},
    {"ReadVersionInfo", Int<&PR::ReadVersionInfo>(), "UpdateHWInfo", Spelling::OlderVersion},
    {"ReadSNInfo", Int<&PR::ReadSNInfo>()},
    {"SetDriverType", Int<&PR::SetDriverType>()},
    {"WriteRegister", Int<&PR::WriteRegister>()},
    {"WriteFPGARegister", Int<&PR::WriteFPGARegister>()},
    {"ConfigSysParam", Int<&PR::ConfigSysParam>()},
};

using ND = tagRADAR_NETDATA_INFO;
const Field<ND> kNetData[] = {
    {"EnableOutput", Int<&ND::EnableOutput>()},
    {"ServerAddr", {WriteServerAddr, ReadServerAddr}},
    {"DataPort", Int<&ND::DataPort>()},
    {"CmdPort", Int<&ND::CmdPort>()},
};

using PD = tagRADAR_PERIPHERAL_DEVICE_INFO;
const Field<PD> kPeripheral[] = {
    {"COMPort", Int<&PD::COMPort>()},
    {"Baudrate", Int<&PD::Baudrate>()},
    {"ByteSize", Int<&PD::ByteSize>()},
    {"ParityMode", Int<&PD::ParityMode>()},
    {"StopBits", Int<&PD::StopBits>()},
    {"USBBus", Int<&PD::USBBus>()},
    {"USBPort", Int<&PD::USBPort>()},
    {"USBVID", Hex4<&PD::USBVID>()},
    {"USBPID", Hex4<&PD::USBPID>()},
    {"QPN_COMPort", Int<&PD::QPN_COMPort>()},
    {"QPN_BaudRate", Int<&PD::QPN_BaudRate>()},
    {"QPN_ByteSize", Int<&PD::QPN_ByteSize>()},
    {"QPN_ParityMode", Int<&PD::QPN_ParityMode>()},
    {"QPN_StopBits", Int<&PD::QPN_StopBits>()},
};

using DS = tagRADAR_DATASAVE_INFO;
const Field<DS> kDataSave[] = {
    {"SaveData", Int<&DS::SaveData>()},
    {"SaveChannelData", Int<&DS::SaveChannelData>()},
    {"UseOverrideMode", Int<&DS::UseOverrideMode>()},
    {"CompressData", Int<&DS::CompressData>()},
    {"FileNameUseSystemTime", Int<&DS::FileNameUseSystemTime>()},
    {"DataSizeLimitMB", Int<&DS::DataSizeLimitMB>()},
    {"DataCountLimit", Int<&DS::DataCountLimit>()},
    {"DataPath", {WriteDataPath, ReadDataPath}},
};

using BG = tagRADAR_BGREMOVE_INFO;
// "BGRemoveEnable" is accepted only when the file's version differs from the current one. The
// first pass does not know the spelling and logs it as unknown in either case.
const Field<BG> kBGRemove[] = {
    {"BGAccRemoveEnable", Int<&BG::BGAccRemoveEnable>(), "BGRemoveEnable", Spelling::OlderVersion},
    {"BGAccAvgCount", Int<&BG::BGAccAvgCount>()},
    {"NoiseRemoveEnable", Int<&BG::NoiseRemoveEnable>()},
    {"NoiseCoef", Real<&BG::NoiseCoef, kF3>()},
    {"BGClusterRemoveEnable", Int<&BG::BGClusterRemoveEnable>()},
    {"BGClusterAlpha", Real<&BG::BGClusterAlpha, kF3>()},
    {"BGClusterBeta", Real<&BG::BGClusterBeta, kF3>()},
};

using OD = tagRADAR_OBJECT_DETECT_INFO;
const Field<OD> kObjectDetect[] = {
    {"RangeGateCount", Int<&OD::RangeGateCount>()},
    {"RangeGateMin", Int<&OD::RangeGateMin>()},
    {"RangeGateMax", Int<&OD::RangeGateMax>()},
    {"HorzAngleInfo", AngleTable<&OD::HorzAngleInfo>()},
    {"VertAngleInfo", AngleTable<&OD::VertAngleInfo>()},
    {"AngleCalcType", Int<&OD::AngleCalcType>()},
    {"MultiObjectTrack", Int<&OD::MultiObjectTrack>()},
    {"ObjectMinEnergy", Real<&OD::ObjectMinEnergy, kF1>()},
    {"ObjectDetectType", Keyword<&OD::ObjectDetectType, S::ObjectDetectType>()},
    {"MOD_ObjectAreaRadius", Real<&OD::MOD_ObjectAreaRadius, kF2>()},
    {"MOD_TrackMaxDistance", Real<&OD::MOD_TrackMaxDistance, kF2>()},
    {"ZMR_InterpolationRate", Int<&OD::ZMR_InterpolationRate>()},
    {"ZMR_MTIFuncType", Int<&OD::ZMR_MTIFuncType>()},
    {"ZMR_Threshold", Real<&OD::ZMR_Threshold, kF4>()},
    {"ZMR_DetectFrameRate", Int<&OD::ZMR_DetectFrameRate>()},
    {"ZMR_DisappearCount", Int<&OD::ZMR_DisappearCount>()},
    {"ZTG_Version", Int<&OD::ZTG_Version>()},
    {"ZTG_UsbOutputMode", Int<&OD::ZTG_UsbOutputMode>()},
    {"ZTG_RdmRoiRidxMin", Int<&OD::ZTG_RdmRoiRidxMin>()},
    {"ZTG_RdmRoiRidxMax", Int<&OD::ZTG_RdmRoiRidxMax>()},
    {"ZTG_TrackEnergyThd", Int<&OD::ZTG_TrackEnergyThd>()},
    {"ZTG_PhaseCalcRe", Int<&OD::ZTG_PhaseCalcRe>()},
    {"ZTG_PhaseCalcIm", Int<&OD::ZTG_PhaseCalcIm>()},
    {"ZTG_RangeResolution", Int<&OD::ZTG_RangeResolution>()},
    {"ZTG_RoiAngleMax", Int<&OD::ZTG_RoiAngleMax>()},
};

using GE = tagRADAR_GESTURE_INFO;
// MoveWinLen has a floor of 2, so 0 or a value without digits is read as 2. INT_MAX merely fills
// the place of the upper bound.
const Field<GE> kGesture[] = {
    {"MoveWinLen", Clamped<&GE::MoveWinLen, 2, INT_MAX>()},
    {"UD_SpeedMin", Real<&GE::UD_SpeedMin, kF3>()},
};

using VS = tagRADAR_VITALSIGN_INFO;
// "DrawPhaseLine" is accepted in files of any version. With both spellings in one file the lower
// line wins, since both set the same member.
const Field<VS> kVitalSign[] = {
    {"Version", Keyword<&VS::Version, S::VitalSignVersion>()},
    {"DrawAngleLine", Int<&VS::DrawAngleLine>(), "DrawPhaseLine"},
};

using CA = tagRADAR_CALIBRATION_INFO;
// IVCMOffset is written in full. The lists per channel stop at the virtual channels of the
// configured chips, so their length in the file changes with the chip type and count.
const Field<CA> kCalibration[] = {
    {"IsIVCMCalibration", Int<&CA::IsIVCMCalibration>()},
    {"IVCMOffset", List<&CA::IVCMOffset, kDec>()},
    {"IsPhaseCalibration", Int<&CA::IsPhaseCalibration>()},
    {"PhaseCalibration_RxBase", List<&CA::PhaseCalibration_RxBase, kDec, Count::VirtualChannels>()},
    {"PhaseCalibration_Result", List<&CA::PhaseCalibration_Result, kF4, Count::VirtualChannels>()},
    {"RxNeedRemap", Int<&CA::RxNeedRemap>()},
    {"RemapRxIndex", List<&CA::RemapRxIndex, kDec, Count::VirtualChannels>()},
};

// Keys of one front-end, written with the prefix "Tourmaline<n>_"; the
// older spellings are front-end 0's keys of an older version.
using FE = tagTOURMALINE_CHIP_INFO;
// The rows below name the channels 0 to 3 as literals. Fewer channels would make RowList index
// past the member, and more would leave rows without a key.
static_assert(TOURMALINE_CHANNEL_COUNT == 4, "one register key per channel below");
const Field<FE> kFrontEnd[] = {
    {"TxRotation", Int<&FE::TxRotation>()},
    {"ChannelEnable", List<&FE::ChannelEnable, kDec>(), "ChannelEnable", Spelling::OlderVersion},
    {"TxGain", List<&FE::TxGain, kF2>(), "TxGain", Spelling::OlderVersion},
    {"Phase", List<&FE::Phase, kF2>(), "Phase", Spelling::OlderVersion},
    {"Channel0Register", RowList<&FE::ChannelRegister, 0, kHex4>(), "Channel0Register", Spelling::OlderVersion},
    {"Channel1Register", RowList<&FE::ChannelRegister, 1, kHex4>(), "Channel1Register", Spelling::OlderVersion},
    {"Channel2Register", RowList<&FE::ChannelRegister, 2, kHex4>(), "Channel2Register", Spelling::OlderVersion},
    {"Channel3Register", RowList<&FE::ChannelRegister, 3, kHex4>(), "Channel3Register", Spelling::OlderVersion},
    {"GlobalRegister", List<&FE::GlobalRegister, kHex4>(), "GlobalRegister", Spelling::OlderVersion},
    {"PhaseShiftEnable", Int<&FE::PhaseShiftEnable>(), "PhaseShiftEnable", Spelling::OlderVersion},
    {"PhaseShift", {WritePhaseShift, ReadPhaseShift}, "ChannelPhase", Spelling::OlderVersion},
};

using TM = tagTOURMALINE_CONFIG_INFO;
const Field<TM> kTourmaline[] = {
    {"UseTourmaline", Int<&TM::UseTourmaline>()},
    {"TourmalineCount", Clamped<&TM::TourmalineCount, 0, RADAR_MAX_TOURMALINE_COUNT>()},
};

using CC = tagRADAR_CHIP_CONFIG_INFO;
// Each line of a comment begins with "#", so KeyLines passes over it. An empty line within one
// would end the block for SplitBlocks. The last line has no line end because Writer::Comment adds
// it.
const Field<CC> kChipConfig[] = {
    {"ChipType", Keyword<&CC::ChipType, S::ChipType>(), nullptr, Spelling::AnyVersion,
     "#ChipType = Sensor_GarnetD, Sensor_GarnetE, Sensor_GarnetEH\r\n"
     "# Sensor_Quartz, Sensor_QuartzB, Sensor_QuartzC\r\n"
     "# Sensor_OnyxIV, Sensor_OnyxV\r\n"
     "# Sensor_Malachite, Sensor_Peridot"},
    {"PackageType", Keyword<&CC::PackageType, S::PackageType>()},
    {"ChipCount", Clamped<&CC::ChipCount, 1, RADAR_MAX_CHIP_COUNT>()},
    {"ChipAddrSupport", Int<&CC::ChipAddrSupport>()},
    {"ChipAddr", {WriteChipAddr, ReadChipAddr}},
    {"SourceType", Keyword<&CC::SourceType, S::SourceType>(), nullptr, Spelling::AnyVersion,
     "#SourceType = radar_tty, radar_libusb, radar_talon2, radar_talon4, radar_usb_adapter"},
    {"DriverType", Keyword<&CC::DriverType, S::DriverType>(), nullptr, Spelling::AnyVersion,
     "#DriverType = transfer, factory, algorithm_ztg, algorithm_vs, algorithm_abd, algorithm_gr"},
    {"ConfigInterface", Keyword<&CC::ConfigInterface, S::ConfigInterface>(), nullptr, Spelling::AnyVersion,
     "#ConfigInterface = config_iic, config_spi, config_uart"},
    {"DspOutputType", Keyword<&CC::DspOutputType, S::DspOutputType>(), nullptr, Spelling::AnyVersion,
     "#DspOutputType = adc_io, dsp_spi, dsp_uart"},
    {"WaveType", Keyword<&CC::WaveType, S::WaveType>(), nullptr, Spelling::AnyVersion, "#WaveType = CW, SAW_CW, TRI_CW"},
    {"DataType", {WriteDataType, Keyword<&CC::DataType, S::DataType>().read}, nullptr, Spelling::AnyVersion,
     "#DataType =\r\n"
     "# io_raw, ds_raw, 1dfft, 2dfft, 2dfft_peak, has_raw, has_rdm, has_fft"},
    {"BistData", Int<&CC::BistData>()},
    {"TxChannelBit", List<&CC::TxChannelBit, kDec, Count::Chips>()},
    {"RxChannelBit", List<&CC::RxChannelBit, kDec, Count::Chips>()},
    {"TxPOutdBm", Groups<&CC::TxPOutdBm, kF2, PerChip::Tx>()},
    {"RxGaindB", Groups<&CC::RxGaindB, kF2, PerChip::Rx>()},
    {"DMAThreshold", List<&CC::DMAThreshold, kDec, Count::Chips>()},
    {"SPISlaveMode", List<&CC::SPISlaveMode, kDec, Count::Chips>()},
    {"SPIClockMHz", List<&CC::SPIClockMHz, kF4, Count::Chips>()},
    {"SPIChannels", List<&CC::SPIChannels, kDec, Count::Chips>()},
    {"LVDSClockMHz", List<&CC::LVDSClockMHz, kF4, Count::Chips>()},
    {"LVDSChannels", List<&CC::LVDSChannels, kDec, Count::Chips>()},
    {"UARTBaudrate", List<&CC::UARTBaudrate, kDec, Count::Chips>()},
    {"IIREnable", Int<&CC::IIREnable>()},
    {"IIRCoef", Int<&CC::IIRCoef>()},
    {"HPFType", Keyword<&CC::HPFType, S::HPFType>()},
    {"AdcOvfDetectEnable", Int<&CC::AdcOvfDetectEnable>()},
    {"AdcOvfDetectThreshold", Int<&CC::AdcOvfDetectThreshold>()},
    {"CFarCoef1Index", Int<&CC::CFarCoef1Index>()},
    {"CFarCoef2Index", Int<&CC::CFarCoef2Index>()},
    {"CFarCoef1Value", Int<&CC::CFarCoef1Value>()},
    {"CFarCoef2Value", Int<&CC::CFarCoef2Value>()},
    {"CFarCoef3Value", Int<&CC::CFarCoef3Value>()},
    {"FrameHeaderAutoReset", Int<&CC::FrameHeaderAutoReset>()},
    {"ChirpHeaderAutoReset", Int<&CC::ChirpHeaderAutoReset>()},
    {"RegisterAutoBootup", Int<&CC::RegisterAutoBootup>(), "RegisterAutoBootupEnable"},
    {"NewDataFormat", Int<&CC::NewDataFormat>()},
    {"LowPowerLevel", Int<&CC::LowPowerLevel>()},
    {"RegisterBitType", Keyword<&CC::RegisterBitType, S::RegisterBitType>()},
    {"FpgaRegisterBitType", Keyword<&CC::FpgaRegisterBitType, S::RegisterBitType>()},
    {"EnableHWAdcReset", Int<&CC::EnableHWAdcReset>()},
    {"MCUDSRate", Int<&CC::MCUDSRate>()},
    {"MCUDataWrapper", Int<&CC::MCUDataWrapper>()},
    {"StartDelayTimeMS", Int<&CC::StartDelayTimeMS>()},
    {"2DFFTPeakDetectGateMin", Int<&CC::_2DFFTPeakDetectGateMin>()},
    {"2DFFTPeakDetectGateMax", Int<&CC::_2DFFTPeakDetectGateMax>()},
    {"2DFFTPeakDetectVelocityMin", Int<&CC::_2DFFTPeakDetectVelocityMin>()},
    {"2DFFTPeakDetectVelocityMax", Int<&CC::_2DFFTPeakDetectVelocityMax>()},
    {"2DFFTPeakActiveFrameCount", Int<&CC::_2DFFTPeakActiveFrameCount>()},
    {"2DFFTPeakInactiveFrameCount", Int<&CC::_2DFFTPeakInactiveFrameCount>()},
    {"2DFFTPeakThreshold", List<&CC::_2DFFTPeakThreshold, kDec>()},
};

using MW = tagRADAR_MULTI_WAVE_INFO;
// WaveCount does not decide which wave blocks are loaded: WAVE_INFO_<n> blocks are taken by their
// number, before or after this section.
const Field<MW> kMultiWave[] = {
    {"WaveCount", Clamped<&MW::WaveCount, 1, RADAR_MAX_WAVE_COUNT>()},
    {"WaveCombineMode", Int<&MW::WaveCombineMode>()},
    {"TxWaveSelect", Groups<&MW::TxWaveSelect, kDec, PerChip::Tx>()},
};

using WI = tagRADAR_WAVE_INFO;
// Serves the WAVE_INFO sections and also the chip section, where older files keep wave 0. The
// frequencies are written with seven significant digits: at 60 GHz the last one is worth 10 kHz,
// and anything finer is rounded away.
const Field<WI> kWave[] = {
    {"IdleFreq", Real<&WI::IdleFreq, kE6>()},
    {"TopFreq", Real<&WI::TopFreq, kE6>()},
    {"TxAntiPhase", Groups<&WI::TxAntiPhase, kDec, PerChip::Tx>()},
    {"TxPOutdBm", Groups<&WI::TxPOutdBm, kF2, PerChip::Tx>()},
    {"SamplesPerChirp", Int<&WI::SamplesPerChirp>()},
    {"ChirpsPerFrame", Int<&WI::ChirpsPerFrame>()},
    {"ChirpStartTimeUS", Real<&WI::ChirpStartTimeUS, kF6>()},
    {"ChirpUpTimeUS", Real<&WI::ChirpUpTimeUS, kF6>()},
    {"ChirpDownTimeUS", Real<&WI::ChirpDownTimeUS, kF6>()},
    {"ChirpStopTimeUS", Real<&WI::ChirpStopTimeUS, kF6>()},
    {"FramePreTimeUS", Real<&WI::FramePreTimeUS, kF6>()},
    {"FrameNOPTimeUS", Real<&WI::FrameNOPTimeUS, kF6>()},
    {"Frame2PDTimeUS", Real<&WI::Frame2PDTimeUS, kF6>()},
    {"FrameTimeUS", Real<&WI::FrameTimeUS, kF6>()},
    {"ChirpUpDownStepWidth", Int<&WI::ChirpUpDownStepWidth>()},
    {"RawSampleOffset", Int<&WI::RawSampleOffset>()},
    {"RawSampleRate", Int<&WI::RawSampleRate>(), "RawSampleStep", Spelling::AnyVersion,
     "#RawSampleRate = 1, 2, 3, 4 (fft output);1, 2, 4, 8 (raw output)"},
    {"RawSampleSize", Int<&WI::RawSampleSize>(), nullptr, Spelling::AnyVersion,
     "#RawSampleSize = 64, 128, 256, 512, 1024"},
    {"1DFFTScaleEnable", Int<&WI::_1DFFTScaleEnable>()},
    {"1DFFTWindowType", Int<&WI::_1DFFTWindowType>(), nullptr, Spelling::AnyVersion,
     "#1DFFTWindowType = 0-no-window, 1-hamming, 2-hanning, 3-blackman"},
    {"1DFFTOutputCutbitCount", Int<&WI::_1DFFTOutputCutbitCount>()},
    {"1DFFTInputMagnification", Int<&WI::_1DFFTInputMagnification>(), nullptr, Spelling::AnyVersion,
     "#1DFFTInputMagnification = input Magnification"},
    {"1DFFTCalcSize", Int<&WI::_1DFFTCalcSize>(), nullptr, Spelling::AnyVersion, "#1DFFTCalcSize = 64, 128, 256"},
    {"1DFFTWinCoefEnable", Int<&WI::_1DFFTWinCoefEnable>()},
    {"1DFFTWinCoefStart", Int<&WI::_1DFFTWinCoefStart>()},
    {"1DFFTWinCoefSize", Int<&WI::_1DFFTWinCoefSize>()},
    {"1DFFTOutputStartCol", Int<&WI::_1DFFTOutputStartCol>()},
    {"1DFFTOutputCols", Int<&WI::_1DFFTOutputCols>(), "1DFFTOutputSize"},
    {"1DFFTOutputStartRow", Int<&WI::_1DFFTOutputStartRow>()},
    {"1DFFTOutputRows", Int<&WI::_1DFFTOutputRows>()},
    {"2DFFTScaleEnable", Int<&WI::_2DFFTScaleEnable>()},
    {"2DFFTWindowType", Int<&WI::_2DFFTWindowType>(), nullptr, Spelling::AnyVersion,
     "#2DFFTWindowType = 0-no-window, 1-hamming, 2-hanning, 3-blackman"},
    {"2DFFTCalcSize", Int<&WI::_2DFFTCalcSize>(), nullptr, Spelling::AnyVersion,
     "#2DFFTCalcSize = 8, 16, 32, 64, 128"},
    {"2DFFTOutputStartCol", Int<&WI::_2DFFTOutputStartCol>()},
    {"2DFFTOutputCols", Int<&WI::_2DFFTOutputCols>(), "2DFFTOutputSize"},
    {"2DFFTOutputStartRow", Int<&WI::_2DFFTOutputStartRow>()},
    {"2DFFTOutputRows", Int<&WI::_2DFFTOutputRows>()},
};

template <typename Sec, size_t N>
void WriteFields(Writer& w, const Field<Sec> (&fields)[N], const Sec& s, const Shape& shape, const char* prefix = "") {
  // One string is reused for all keys; assign starts it over with the prefix each time, so nothing
  // of the previous key remains.
  std::string key;
  for (const Field<Sec>& f : fields) {
    if (f.comment) w.Comment(f.comment);
    key.assign(prefix).append(f.key);
    f.codec.write(w, key.c_str(), s, shape);
  }
}

// Each line goes to the first field it names (key or older spelling read
// beside it); other lines are logged under reportAs when one is given.
template <typename Sec, size_t N>
void ReadFields(Sec& s, const Field<Sec> (&fields)[N], const std::vector<KeyLine>& lines, const char* reportAs,
                std::string_view prefix = {}) {
  // Lines are the outer loop, so the last of several lines with the same key wins. A member
  // without a line is not touched and keeps its default from the initialised record.
  for (const KeyLine& line : lines) {
    bool matched = false;
    for (const Field<Sec>& f : fields) {
      if (KeyIs(line.key, prefix, f.key) ||
          (f.legacy && f.legacyIn == Spelling::AnyVersion && EqualNoCase(line.key, f.legacy))) {
        f.codec.read(s, line);
        matched = true;
        break;
      }
    }
    if (!matched && reportAs) DbgOutputA(2, "Unknown tag in [%s] Field!\r\n", reportAs);
  }
}

// The spellings of an older version, read after the current keys.
template <typename Sec, size_t N>
void ReadOlderSpellings(Sec& s, const Field<Sec> (&fields)[N], const std::vector<KeyLine>& lines) {
  // Walks the same lines a second time. Lines with current keys pass through without effect and
  // without a log entry, since ReadFields has dealt with them.
  for (const KeyLine& line : lines)
    for (const Field<Sec>& f : fields)
      if (f.legacy && f.legacyIn == Spelling::OlderVersion && EqualNoCase(line.key, f.legacy)) {
        f.codec.read(s, line);
        break;
      }
}

// ---------------------------------------------------------------------------
// Sections, in the order they are written.

struct Section {
  const char* name;   // written as "[name]"; unknown keys are logged under it when `report`
  const char* alias;  // an older name read as this section, or null
  bool report;
  // Writes the body alone; WriteSettings adds the header before it and the empty line after it.
  void (*write)(Writer& w, const tagRADARPARAMETER& p, const Shape& shape);
  // Receives the context and not just the record, because the older spellings depend on the
  // version of the file being read.
  void (*read)(LoadContext& ctx, const std::vector<KeyLine>& lines, const char* reportAs);
};

// The member and its field table are template arguments, so each instance has the plain signature
// that a Section row can store.
template <auto Member, const auto& Fields>
void WritePlain(Writer& w, const tagRADARPARAMETER& p, const Shape& shape) {
  WriteFields(w, Fields, p.*Member, shape);
}

template <auto Member, const auto& Fields>
void ReadPlain(LoadContext& ctx, const std::vector<KeyLine>& lines, const char* reportAs) {
  // The current keys come first, for files of any version.
  ReadFields(ctx.p->*Member, Fields, lines, reportAs);
  if (ctx.older) ReadOlderSpellings(ctx.p->*Member, Fields, lines);
}

std::string FrontEndPrefix(int i) {
  char prefix[32];
  // The name (10 characters), the longest int (11), "_" and the NUL take 23 of the 32 bytes. The
  // first front-end gives "Tourmaline0_".
  std::snprintf(prefix, sizeof prefix, "Tourmaline%d_", i);
  return prefix;
}

void WriteTourmaline(Writer& w, const tagRADARPARAMETER& p, const Shape& shape) {
  WriteFields(w, kTourmaline, p.TOURMALINE_CONFIG_INFO, shape);
  // Front-ends beyond the used count are not written, so their settings do not survive saving and
  // loading.
  for (int i = 0; i < RadarParameter_GetUsedTourmalineCount(&p); ++i)
    WriteFields(w, kFrontEnd, p.TOURMALINE_CONFIG_INFO.TourmalineInfo[i], shape, FrontEndPrefix(i).c_str());
}

void ReadTourmaline(LoadContext& ctx, const std::vector<KeyLine>& lines, const char*) {
  tagTOURMALINE_CONFIG_INFO& tm = ctx.p->TOURMALINE_CONFIG_INFO;
  // Goes through all lines for the count before any front-end is read, so the front-end keys may
  // stand above TourmalineCount in the file. No report name is given, as each pass also meets the
  // keys of the others.
  ReadFields(tm, kTourmaline, lines, nullptr);
  for (int i = 0; i < RadarParameter_GetUsedTourmalineCount(ctx.p); ++i)
    ReadFields(tm.TourmalineInfo[i], kFrontEnd, lines, nullptr, FrontEndPrefix(i));
  // The older keys carry no number, so they can mean front-end 0 alone.
  if (ctx.older) ReadOlderSpellings(tm.TourmalineInfo[0], kFrontEnd, lines);
}

// Reads the wave keys into wave w; the output rows fall back to the chirps
// per frame, and a frame has at least one chirp.
void ReadWave(LoadContext& ctx, const std::vector<KeyLine>& lines, int w) {
  tagRADAR_WAVE_INFO& wi = ctx.p->MULTI_WAVE_INFO.WaveInfo[w];
  // Starting values for files without the row keys: the -1 stays if no line replaces it and is
  // then turned into the chirps per frame.
  wi._1DFFTOutputStartRow = 0;
  wi._1DFFTOutputRows = -1;
  ReadFields(wi, kWave, lines, nullptr);
  // With 32 chirps per frame, -1 or 64 rows become 32, while 16 rows stay.
  if (wi._1DFFTOutputRows <= 0 || wi._1DFFTOutputRows > wi.ChirpsPerFrame) wi._1DFFTOutputRows = wi.ChirpsPerFrame;
  if (wi.ChirpsPerFrame < 1) wi.ChirpsPerFrame = 1;
}

// Goes over the same lines several times: chip type, legacy keys, wave keys, current keys. The
// order decides which spelling wins and must be kept.
void ReadChipConfig(LoadContext& ctx, const std::vector<KeyLine>& lines, const char*) {
  tagRADAR_CHIP_CONFIG_INFO& c = ctx.p->CHIPCONFIGINFO;
  // The chip type first: every other key may depend on it.
  for (const KeyLine& l : lines)
    if (EqualNoCase(l.key, "ChipType")) {
      c.ChipType = RadarKeyword_Read(S::ChipType, l.value.c_str());
      break;
    }
  // Unknown lines are not logged in these passes, because a key foreign to one of them may belong
  // to the next.
  Dispatch(lines, LegacyChipHandlers(ctx), nullptr);
  // Older files keep wave 0 in this section.
  ReadWave(ctx, lines, 0);
  // Comes after the legacy handlers, so a current key beats an old one for the same member:
  // "CascadingMode = 2Chip" together with "ChipCount = 4" ends as 4.
  ReadFields(c, kChipConfig, lines, nullptr);
  // Counts set by the legacy key are bounded as well.
  c.ChipCount = std::clamp(c.ChipCount, 1, RADAR_MAX_CHIP_COUNT);
}

// The waves' own sections follow the multi-wave section.
void WriteMultiWave(Writer& w, const tagRADARPARAMETER& p, const Shape& shape) {
  WriteFields(w, kMultiWave, p.MULTI_WAVE_INFO, shape);
  for (int i = 0; i < RadarParameter_GetUsedWaveCount(&p); ++i) {
    // The empty line closes the section before it, so that each wave becomes a block of its own.
    // The last wave is closed by WriteSettings, to which all this is a single section.
    w.End();
    char header[32];
    std::snprintf(header, sizeof header, "WAVE_INFO_%d", i);
    w.Header(header);
    WriteFields(w, kWave, p.MULTI_WAVE_INFO.WaveInfo[i], shape);
  }
}

using P = tagRADARPARAMETER;
// The rows are written in this order, and blocks are loaded in the order of the file. The chip
// section stands before the waves, so what its wave keys put into wave 0 is replaced by the keys
// of WAVE_INFO_0.
const Section kSections[] = {
    {"PROTOCOL", "PROTOCAL", true, WritePlain<&P::PROTOCOL, kProtocol>, ReadPlain<&P::PROTOCOL, kProtocol>},
    {"NETDATA", nullptr, true, WritePlain<&P::NETDATA, kNetData>, ReadPlain<&P::NETDATA, kNetData>},
    {"PERIPHERALDEVICE", nullptr, true, WritePlain<&P::PERIPHERALDEVICE, kPeripheral>,
     ReadPlain<&P::PERIPHERALDEVICE, kPeripheral>},
    {"DATASAVE", nullptr, true, WritePlain<&P::DATASAVE, kDataSave>, ReadPlain<&P::DATASAVE, kDataSave>},
    {"BGREMOVE", nullptr, true, WritePlain<&P::BGREMOVE, kBGRemove>, ReadPlain<&P::BGREMOVE, kBGRemove>},
    {"OBJECTDETECT", nullptr, true, WritePlain<&P::OBJECTDETECT, kObjectDetect>,
     ReadPlain<&P::OBJECTDETECT, kObjectDetect>},
    {"GESTURE", nullptr, true, WritePlain<&P::GESTURE, kGesture>, ReadPlain<&P::GESTURE, kGesture>},
    {"VITALSIGN", nullptr, true, WritePlain<&P::VITALSIGN, kVitalSign>, ReadPlain<&P::VITALSIGN, kVitalSign>},
    {"CALIBRATIONINFO", nullptr, true, WritePlain<&P::CALIBRATIONINFO, kCalibration>,
     ReadPlain<&P::CALIBRATIONINFO, kCalibration>},
    {"TOURMALINE_CONFIG_INFO", nullptr, false, WriteTourmaline, ReadTourmaline},
    {"CHIPCONFIGINFO", "CHIPINFO", false, WritePlain<&P::CHIPCONFIGINFO, kChipConfig>, ReadChipConfig},
    {"MULTI_WAVE_INFO", nullptr, true, WriteMultiWave, ReadPlain<&P::MULTI_WAVE_INFO, kMultiWave>},
};

void WriteSettings(Writer& w, const tagRADARPARAMETER* p) {
  const int chipType = p->CHIPCONFIGINFO.ChipType;
  // Worked out once, so all sections agree on the counts. One chip is written even when the record
  // counts none, and the product of TX and RX channels is capped to the length of the tables.
  const Shape shape{std::max(RadarParameter_GetUsedChipCount(p), 1),
                    std::min(RadarParameter_GetMaxTxChannelCount(p) * RadarParameter_GetMaxRxChannelCount(p),
                             RADAR_MAX_VIRTUAL_CHANNEL_COUNT),
                    RadarParameter_GetChipTypeTxChannels(chipType), RadarParameter_GetChipTypeRxChannels(chipType)};
  for (const Section& s : kSections) {
    w.Header(s.name);
    s.write(w, *p, shape);
    w.End();
  }
}

// "[name]" in any case.
bool NamesSection(std::string_view header, const char* name) {
  // A null name stands for a section without an alias and matches nothing. The size test keeps
  // front() and back() away from an empty header.
  if (!name || header.size() < 2 || header.front() != '[' || header.back() != ']') return false;
  return EqualNoCase(header.substr(1, header.size() - 2), name);
}

struct Block {
  std::string header;  // "[NAME]", blanks removed
  // A view into the text given to SplitBlocks, which must stay alive and unchanged while the
  // blocks are used. It does not end with a NUL.
  std::string_view body;
  int firstLine;  // number of the body's first line in the file, from 1
};

// Blocks of the text: lines trimmed at both ends, blocks separated by an
// empty line. A block's header runs from its first "[" to the first "]"
// followed by a line end; blocks without one or without a body are dropped.
std::vector<Block> SplitBlocks(const std::string& text) {
  std::vector<Block> blocks;
  const char* counted = text.data();  // line ends counted up to here
  int line = 1;
  for (std::string_view block : Split(text, "\r\n\r\n")) {
    // Several empty lines in a row leave a line end at the start of the next block; searching for
    // "[" steps over it.
    size_t open = block.find('[');
    if (open == std::string_view::npos) continue;
    size_t close = block.find("]\r\n", open);
    if (close == std::string_view::npos) continue;
    std::string_view body = block.substr(close + 3);
    if (body.empty()) continue;
    // Counts the line ends since the last block that was kept. Dropped blocks are included,
    // because counted moves only when a block is stored. In a text starting with "[VERSION]" one
    // line end precedes the body, so its first line is 2.
    line += static_cast<int>(std::count(counted, body.data(), '\n'));
    counted = body.data();
    blocks.push_back({WithoutBlanks(block.substr(open, close - open + 1)), body, line});
  }
  return blocks;
}

// The text with every line trimmed and ended by "\r\n". "\r\n" and "\n"
// both end a line, so a file written on Linux, or one with mixed line ends,
// reads line for line as the writer's own text; line k of the result is
// line k of the file.
std::string TrimmedLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  bool first = true;
  for (std::string_view line : Split(text, "\n")) {
    // The line end goes between lines and not after the last one, so the number of lines stays the
    // same.
    if (!first) out += "\r\n";
    first = false;
    // Has to go before Trim: a "\r" is no blank, and behind it trailing blanks would stay in the
    // line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += Trim(line);
  }
  return out;
}

// The version text of the first [VERSION] block with a body; false when
// there is none.
bool FindVersion(const std::vector<Block>& blocks, std::string* version) {
  for (const Block& b : blocks) {
    if (!EqualNoCase(b.header, "[VERSION]")) continue;
    version->clear();
    // A block without a "Ver" line leaves the version empty but still counts as found. The first
    // matching block settles the result, and later ones are not looked at.
    for (const KeyLine& l : KeyLines(b.body, b.firstLine))
      if (EqualNoCase(l.key, "ver")) {
        *version = l.value;
        break;
      }
    return true;
  }
  return false;
}

bool IsWaveHeader(std::string_view header, int* wave) {
  constexpr std::string_view kPrefix = "[WAVE_INFO_";
  // Room for exactly one digit: "[WAVE_INFO_0]" has 11 + 2 = 13 characters, so "[WAVE_INFO_10]" is
  // refused.
  if (header.size() != kPrefix.size() + 2 || !StartsWithNoCase(header, kPrefix) || header.back() != ']') return false;
  char digit = header[kPrefix.size()];
  // ReadWave uses the number as an index without a check of its own, so numbers from
  // RADAR_MAX_WAVE_COUNT upwards have to stop here.
  if (digit < '0' || digit >= '0' + RADAR_MAX_WAVE_COUNT) return false;
  *wave = digit - '0';
  return true;
}

// Takes a relative path from the program's folder and not from the current directory. Saving and
// loading both use it, so the same relative name means the same file.
std::string ResolveAgainstProgramFolder(const wchar_t* path) {
  CBaseStringA absolute;
  GetFileAbsolutePathA(&absolute, WideToUtf8(path).c_str(), GetProgramFolder().c_str());
  return absolute.GetString();
}

}  // namespace

// Appends to out without clearing it, so the caller passes an empty string to get just the
// configuration. Without a string or a record nothing is written.
void VRX_Interface_RadarParameter_SaveToBuffer(CBaseStringA* out, const tagRADARPARAMETER* p) {
  if (!out || !p) return;
  // Loading fails for a text without this block, and a version other than the current one switches
  // on the older spellings.
  out->AppendFormat("[VERSION]\r\nVer=%s\r\n\r\n", RADAR_CONFIG_VERSION);
  Writer w(out);
  WriteSettings(w, p);
  // The register generators take a non-const pointer, hence the cast; the caller's record is const
  // and is not meant to change here.
  auto* registers = const_cast<tagRADAR_REGISTER_INFO*>(&p->RegisterInfo);
  // The registers follow the settings, first those of each used chip and then those of the FPGA.
  // On loading, RadarParameter_Is_RegisterDomain tells their blocks from the settings.
  for (int chip = 0; chip < RadarParameter_GetUsedChipCount(p); ++chip)
    RadarParameter_GenerateChipRegisterInfo(chip, registers, "0x%08X = 0x%08X\r\n", out);
  RadarParameter_GenerateFPGARegisterInfo(registers, "0x%08X = 0x%08X\r\n", out);
}

int VRX_Interface_RadarParameter_SaveToFile(const wchar_t* path, const tagRADARPARAMETER* p) {
  if (!path || !*path || !p) {
    DbgOutputA(3, "VRX_Interface_RadarParameter_SaveToFile: no file or no record\r\n");
    return 0;
  }
  CBaseStringA text;
  // The whole text is built in memory before the file is touched.
  VRX_Interface_RadarParameter_SaveToBuffer(&text, p);
  std::string file = ResolveAgainstProgramFolder(path);
  if (!WriteFileDataA(file.c_str(), text.GetString(), text.GetLength(), 0)) {
    // Callers read errno for the reason; the log must not overwrite it.
    const int error = errno;
    DbgOutputA(3, "VRX_Interface_RadarParameter_SaveToFile: writing %s failed\r\n", file.c_str());
    errno = error;
    return 0;
  }
  return 1;
}

// Returns 1 when the text had a version block and 0 otherwise. Single lines that cannot be read do
// not make the load fail.
int VRX_Interface_RadarParameter_LoadFromBuffer(const char* text, int length, tagRADARPARAMETER* p) {
  if (!p) return 0;
  // Runs before the text is looked at, so a failed call leaves an initialised record and not the
  // caller's former values. Keys missing from the text keep what is set here.
  VRX_Interface_RadarParameter_Init(p);
  if (!text) return 0;
  // A negative length means that the text ends at its NUL.
  std::string_view all = length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  // The blocks hold views into this string, so it has to live until the last of them is read.
  std::string trimmed = TrimmedLines(all);
  std::vector<Block> blocks = SplitBlocks(trimmed);

  std::string version;
  // Text without a version block is not taken as a configuration. The search covers all blocks, so
  // the block need not come first.
  if (!FindVersion(blocks, &version)) return 0;
  LoadContext ctx{p};
  // Any difference counts, even a higher number or a missing one; the versions are compared as
  // text and not by order.
  ctx.older = version != RADAR_CONFIG_VERSION;

  // Each block is tried as a wave, then as registers, then as a named section. One that fits none
  // of them is passed over without a log entry.
  for (const Block& b : blocks) {
    int wave = 0;
    if (IsWaveHeader(b.header, &wave)) {
      ReadWave(ctx, KeyLines(b.body, b.firstLine), wave);
      continue;
    }
    if (RadarParameter_Is_RegisterDomain(b.header.c_str(), static_cast<int>(b.header.size()))) {
      // The lengths are handed over because the body is a view into the whole text and does not
      // end where the block does.
      RadarParameter_Parse_RegisterSegmentInfo(b.header.c_str(), static_cast<int>(b.header.size()), b.body.data(),
                                               static_cast<int>(b.body.size()), &p->RegisterInfo);
      continue;
    }
    for (const Section& s : kSections)
      if (NamesSection(b.header, s.name) || NamesSection(b.header, s.alias)) {
        // The current name is used for the log even when the block carried the alias.
        s.read(ctx, KeyLines(b.body, b.firstLine), s.report ? s.name : nullptr);
        break;
      }
  }
  // Runs once after the last block, when values from all sections are in place, whatever order the
  // file had them in.
  p->Normalize();
  return 1;
}

int VRX_Interface_RadarParameter_LoadFromFile(const wchar_t* path, tagRADARPARAMETER* p) {
  if (!p) return 0;
  unsigned char* data = nullptr;
  int length = 0;
  if (!path || !*path) {
    DbgOutputA(3, "VRX_Interface_RadarParameter_LoadFromFile: no file name given\r\n");
  } else {
    const std::string file = ResolveAgainstProgramFolder(path);
    length = ReadFileDataA(file.c_str(), &data);
    // An empty file takes this path as well, since its length is 0.
    if (length <= 0)
      DbgOutputA(3, "VRX_Interface_RadarParameter_LoadFromFile: reading %s failed: %s\r\n", file.c_str(),
                 GetReadFailureReasonA(file.c_str()).c_str());
  }
  // Also reached without a file name, as length is then still 0. The record is initialised here
  // because LoadFromBuffer, which would do it, is not called.
  if (length <= 0) {
    VRX_Interface_RadarParameter_Init(p);
    // Data may have been handed out even though the length is not positive, so it is released on
    // this path too.
    if (data) ReleaseFileData(data);
    return 0;
  }
  // The length goes along, so the file's bytes need no NUL at their end.
  int result = VRX_Interface_RadarParameter_LoadFromBuffer(reinterpret_cast<const char*>(data), length, p);
  std::wmemset(p->ConfigPath, 0, RADAR_PATH_LENGTH);
  std::wcsncpy(p->ConfigPath, path, RADAR_PATH_LENGTH - 1);
  // LoadFromBuffer works on its own trimmed copy, so the data is no longer needed once it has
  // returned.
  ReleaseFileData(data);
  return result;
}
