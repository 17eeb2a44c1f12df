/*
 * Rebuilds a chirp sequencer program from a list of register writes and appends it to a string as
 * readable text. Each entry point replays the writes into a zeroed local program, then walks the
 * items from item 0 along their next links and decodes the contents each one plays. A layout table
 * supplies the field positions that differ between versions, so decoding and walking are shared
 * while capture and row printing have variants. When a record is given, the walk also fills its
 * first wave with chirp and frame timing. No state survives a call.
 */
#include "procyra/registers/SocPatGenDump.h"

#include "commora/BitField.h"
#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarChipTraits.h"

#include <cstdint>

namespace {

// Equals the range of the 5-bit next field, so a decoded next is a valid index into the item
// array.
constexpr int kItems = 32;
constexpr int kMaxContents = 64;
constexpr int kContentBytes = 20;
constexpr int kV1Contents = 32;

enum class eVersion { V1, V2, V3 };

// Bit position and width of a field; bit 0 is the lowest bit of the first byte.
struct tagField {
  int start, count;
};

// Where the fields of one version sit.
struct tagDumpLayout {
  tagField next, contentCount, contentFirst, rpt;  // item word
  tagField stepCount, stepWidth, startWord;        // content
  int contents;                                    // capacity
};

const tagDumpLayout kV1 = {{0, 5}, {5, 5}, {10, 5}, {16, 16}, {0, 32}, {64, 32}, {96, 28}, 32};
const tagDumpLayout kV2 = {{0, 5}, {5, 5}, {10, 6}, {16, 16}, {0, 32}, {96, 28}, {64, 32}, 64};
// The step count is one bit shorter than in V1 and V2 because bit 31 is the wait flag printed by
// PrintRowV3.
const tagDumpLayout kV3 = {{15, 5}, {26, 6}, {20, 6}, {0, 15}, {0, 31}, {96, 16}, {64, 32}, 64};

// Raw image of one content. used is set by a load command, which lets the walk tell a loaded
// all-zero content from a slot that was not written.
struct tagDumpContent {
  uint8_t bytes[kContentBytes] = {};
  int used = 0;
  uint64_t Bits(int start, int count) const { return GetBufferValueByBit(bytes, kContentBytes, start, count); }
  int Bit(int n) const { return static_cast<int>(Bits(n, 1)); }
};

// visited is set by Walk alone and ends the walk when the next links form a loop.
struct tagDumpItem {
  uint32_t word = 0;
  int used = 0;
  int visited = 0;
};

struct tagDumpProgram {
  tagDumpItem items[kItems];
  tagDumpContent contents[kMaxContents];
};

// Stores the word lowest byte first, the order the bit reader expects. A word that would not lie
// wholly inside the buffer is dropped.
void PutWord(uint8_t* bytes, int byteCount, int word, uint32_t value) {
  if (word < 0 || 4 * word + 4 > byteCount) return;
  for (int b = 0; b < 4; ++b) bytes[4 * word + b] = static_cast<uint8_t>(value >> (8 * b));
}

uint32_t WordOf(const uint32_t* words, int k) { return words[k]; }

// V2 and V3: two data windows fill one five-word buffer; commands load an
// item (0x1000xxxx) or a content (0x0100xxxx), bit 16 ignored.
void CaptureV23(CPtrCtrl* registers, tagDumpProgram* program) {
  // The buffer keeps its words between commands, as data registers do: a load takes whatever was
  // written last, so the list must be replayed in order. A number loaded twice keeps the later
  // load.
  uint32_t words[5] = {};
  for (int i = 0; i < registers->GetCount(); ++i) {
    // An entry packs the register address in the upper 32 bits and the value in the lower 32.
    const uint64_t item = registers->GetU64(i);
    const uint32_t address = static_cast<uint32_t>(item >> 32), value = static_cast<uint32_t>(item);
    if (address < 0x6000F000u || address > 0x6000FFFFu) continue;
    const uint32_t d = address & 0xFFF;
    if (d >= 0x110 && d <= 0x120) {
      if ((d - 0x110) % 4 == 0) words[(d - 0x110) / 4] = value;
    } else if (d >= 0x130 && d <= 0x140) {
      if ((d - 0x130) % 4 == 0) words[(d - 0x130) / 4] = value;
    } else if (d == 0x104) {
      // The mask drops bit 16 along with the number: 0x10010003 gives kind 0x10000000 and item 3.
      // The 0 written after a command gives kind 0 and matches neither load.
      const uint32_t n = value & 0xFF, kind = value & 0xFFFE0000u;
      if (kind == 0x10000000u && n < kItems) {
        program->items[n].word = WordOf(words, 0);
        program->items[n].used = 1;
      } else if (kind == 0x01000000u && n < kMaxContents) {
        for (int k = 0; k < 5; ++k) PutWord(program->contents[n].bytes, kContentBytes, k, words[k]);
        program->contents[n].used = 1;
      }
    }
  }
}

// V1: one four-word window (0x110.. and 0x120.. alias); contents load in
// two chunks, bytes 0-15 and bytes 16-19.
void CaptureV1(CPtrCtrl* registers, tagDumpProgram* program) {
  uint32_t words[4] = {};
  for (int i = 0; i < registers->GetCount(); ++i) {
    const uint64_t item = registers->GetU64(i);
    const uint32_t address = static_cast<uint32_t>(item >> 32), value = static_cast<uint32_t>(item);
    const uint32_t d = address & 0xFFF;
    if ((d >= 0x110 && d <= 0x11C) || (d >= 0x120 && d <= 0x12C)) {
      // Address bits 2 and 3 select the word, which makes the windows alias: 0x118 and 0x128 both
      // give index 2.
      words[(address >> 2) & 3] = value;
    } else if (d == 0x104) {
      const uint32_t n = value & 0xFFFF, kind = value & 0xFFFE0000u;
      if (kind == 0x10000000u && n < kItems) {
        program->items[n].word = words[0];
        program->items[n].used = 1;
      } else if (kind == 0x01000000u && n < kV1Contents) {
        // The first chunk must be copied out at its own command, because the following chunk
        // reuses word 0 for bytes 16-19. For content 5 the commands are 0x01010005, then
        // 0x02010005.
        for (int k = 0; k < 4; ++k) PutWord(program->contents[n].bytes, kContentBytes, k, words[k]);
        program->contents[n].used = 1;
      } else if (kind == 0x02000000u && n < kV1Contents) {
        PutWord(program->contents[n].bytes, kContentBytes, 4, words[0]);
        program->contents[n].used = 1;
      }
    }
  }
}

struct tagItemFields {
  int next, count, first, rpt;
};

// Goes through a byte buffer so that items and contents share one bit reader. With the V2 layout,
// 0x00802083 gives next 3, count 4, first 8 and rpt 128.
tagItemFields ItemFields(uint32_t word, const tagDumpLayout& l) {
  uint8_t bytes[4];
  PutWord(bytes, 4, 0, word);
  auto f = [&](tagField x) { return static_cast<int>(GetBufferValueByBit(bytes, 4, x.start, x.count)); };
  return {f(l.next), f(l.contentCount), f(l.contentFirst), f(l.rpt)};
}

// Numeric view of one content; stepWidth is in clock cycles per step, and start and end already
// include the multiplier.
struct tagDecoded {
  uint32_t stepCount;
  int32_t stepHeight;  // sign-extended from 28 bits
  int stepMode, chirpHead, frameHead;
  uint32_t stepWidth;
  double start, end, duration;  // MHz (times the multiplier), us
};

// Example with a 100 MHz clock, a step of 100/131072 MHz and multiplier 1: start word 131072 is
// 100 MHz; 1025 steps of height 128 add 128 x 1024 word units, so the end is 200 MHz; at 4 cycles
// per step the duration is 4 x 1025 / 100 = 41 us.
tagDecoded Decode(const tagDumpContent& c, const tagDumpLayout& l, eVersion version, double step, double clockMHz,
                  double multiplier) {
  tagDecoded d{};
  d.stepCount = static_cast<uint32_t>(c.Bits(l.stepCount.start, l.stepCount.count));
  uint32_t h = static_cast<uint32_t>(c.Bits(32, 28));
  // Bit 27 is the sign of the 28-bit height; copying it upwards turns 0x0FFFFFFF into -1, which a
  // falling ramp needs.
  if (h & 0x08000000u) h |= 0xF0000000u;
  d.stepHeight = static_cast<int32_t>(h);
  d.stepMode = static_cast<int>(c.Bits(60, 2));
  d.chirpHead = c.Bit(62);
  d.frameHead = c.Bit(63);
  d.stepWidth = static_cast<uint32_t>(c.Bits(l.stepWidth.start, l.stepWidth.count));
  const int32_t startWord = static_cast<int32_t>(static_cast<uint32_t>(c.Bits(l.startWord.start, l.startWord.count)));
  const double start = startWord * step;
  double end = start;
  if (version == eVersion::V1) {
    // The first step plays at the start frequency itself, so n steps make only n - 1 increments.
    if (d.stepHeight != 0 && d.stepCount > 1) end = start + d.stepHeight * step * (d.stepCount - 1.0);
  } else if (d.stepCount == 0) {
    end = 0;
  } else if (d.stepCount >= 2 && d.stepHeight != 0) {
    end = start + d.stepHeight * step * (d.stepCount - 1.0);
  }
  d.start = start * multiplier;
  d.end = end * multiplier;
  // The width becomes a double before the multiplication, since the product of two 32-bit values
  // could wrap. A clock of zero or less gives duration 0 instead of a division by zero.
  d.duration = clockMHz > 0 ? static_cast<double>(d.stepWidth) * d.stepCount / clockMHz : 0.0;
  return d;
}

// Stage of a V2 or V3 content; running carries the stage of the content before.
int ClassifyV23(const tagDumpContent& c, const tagDecoded& d, int mcBit, int pcBit, int running) {
  if (c.Bit(mcBit)) return 8;
  if (c.Bit(pcBit)) return 9;
  if (d.chirpHead) {
    if (d.stepCount == 1) return 0;
    if (d.stepMode == 1 || d.stepMode == 2) return 2;
    return d.stepMode == 3 ? 1 : 0;
  }
  if (d.frameHead) return 4;
  // Outside a chirp the step mode says nothing about the stage, so unmarked contents are numbered
  // on from the one before. A chirp head brings running down to 3 or less, and the step mode
  // decides from then on.
  if (running > 3) return running + 1;
  switch (d.stepMode) {
    case 0: return 3;
    case 1:
    case 2: return 2;
    case 3: return 1;
    default: return 0;
  }
}

// Chirp and frame timing of one classified content into wave 0.
void UpdateRecord(tagRADAR_WAVE_INFO* wave, int stage, const tagDecoded& d, int rpt, double toHz) {
  switch (stage) {
    case 0: wave->ChirpStartTimeUS = d.duration; break;
    case 1:
      wave->ChirpUpTimeUS = d.duration;
      wave->IdleFreq = d.start * toHz;
      wave->TopFreq = d.end * toHz;
      break;
    case 2: wave->ChirpDownTimeUS = d.duration; break;
    case 3: wave->ChirpStopTimeUS = d.duration; break;
    case 4: wave->FramePreTimeUS = d.duration; break;
    case 5: wave->FrameNOPTimeUS = d.duration; break;
    default: break;
  }
  (void)rpt;
}

// Shared by the walk and the row printers. out must be set; record may be null, and then only text
// is produced.
struct tagDumpArgs {
  eVersion version;
  const tagDumpLayout* layout;
  double clockMHz, step, multiplier;
  double recordFactor;  // V1: Hz per printed MHz
  CBaseStringA* out;
  tagRADARPARAMETER* record;
};

// Arguments must keep the column order of the V3 heading in Walk. Bits 120 and 121 mean off when
// set and are inverted, so the text shows 1 for on. The 6-bit fields are cast to int because Bits
// returns 64 bits and the format expects %d.
void PrintRowV3(const tagDumpArgs& a, int number, int stage, const tagDumpContent& c, const tagDecoded& d) {
  a.out->AppendFormat(
      "%2d, %5s, %4d, %5d, %3d, %3d, %3d, %3d, %3d, %2d, %3d, %3d, %2d, %3d, %10.2f, %10.2f, %12.2f, %3d, %8u, %8u, "
      "%8d\r\n",
      number, GetSocPatGenStageName(stage), c.Bit(31), c.Bit(119), d.frameHead, d.chirpHead, c.Bit(126), c.Bit(127),
      c.Bit(120) == 0 ? 1 : 0, c.Bit(134), static_cast<int>(c.Bits(128, 6)), c.Bit(121) == 0 ? 1 : 0, c.Bit(142),
      static_cast<int>(c.Bits(136, 6)), d.start, d.end, d.duration, d.stepMode, d.stepCount, d.stepWidth, d.stepHeight);
}

// Power and transmitter bits mean off when set; the lambda inverts them to print 1 for on. The
// wait, PMU_I, head and calibration flags print as stored.
void PrintRowV2(const tagDumpArgs& a, int number, int stage, const tagDumpContent& c, const tagDecoded& d) {
  auto on = [&](int bit) { return c.Bit(bit) == 0 ? 1 : 0; };
  a.out->AppendFormat(
      "%2d, %5s, %4d, %5d, %3d, %3d, %3d, %3d, %3d, %3d, %3d, %5d, %4d, %3d, %5d, %3d, %10.2f, %10.2f, %12.2f, %3d, "
      "%8u, %8u, %8d\r\n",
      number, GetSocPatGenStageName(stage), c.Bit(124), c.Bit(150), d.frameHead, d.chirpHead, c.Bit(128), c.Bit(129),
      on(144), on(145), on(146), on(136), on(137), on(138), on(140), on(141), d.start, d.end, d.duration, d.stepMode,
      d.stepCount, d.stepWidth, d.stepHeight);
}

void PrintRowV1(const tagDumpArgs& a, int number, int stage, const tagDumpContent& c, const tagDecoded& d) {
  a.out->AppendFormat(
      "Content[%d], %s, wait=(%d, %d), fheader=%d, cheader=%d, status=00%d%d%d%d%d%d, start_freq=%.2fMHz, "
      "stop_freq=%.2fMHz, time=%.2fus, stepmode=%d, stepwidth=%u\r\n",
      number, GetSocPatGenStageName(stage), c.Bit(126), c.Bits(124, 2) == 1 ? 1 : 0, d.frameHead, d.chirpHead,
      c.Bit(133), c.Bit(132), c.Bit(131), c.Bit(130), c.Bit(129), c.Bit(128), d.start, d.end, d.duration, d.stepMode,
      static_cast<uint32_t>(c.Bits(64, 32)));
}

// Ends at an item that was not loaded or was already printed, so at most 32 items are listed even
// when the program loops forever. Marks items visited, so a program can be walked only once.
void Walk(const tagDumpArgs& a, tagDumpProgram* program) {
  const tagDumpLayout& l = *a.layout;
  a.out->Append(a.version == eVersion::V1 ? "item/content description info:\r\n"
                                          : "Item/content description info:\r\n");
  tagRADAR_WAVE_INFO* wave = a.record ? &a.record->MULTI_WAVE_INFO.WaveInfo[0] : nullptr;
  int current = 0;
  while (current >= 0 && current < kItems && program->items[current].used && !program->items[current].visited) {
    tagDumpItem& item = program->items[current];
    item.visited = 1;
    const tagItemFields f = ItemFields(item.word, l);
    a.out->AppendFormat("Item[%d], rpt=%d, content[%d~%d], next=%d\r\n", current, f.rpt, f.first, f.first + f.count - 1,
                        f.next);
    if (a.version == eVersion::V2)
      a.out->Append(
          "ID, Stage, Wait, PMU_I, F_H, C_H, M_C, P_C, Tx0, Tx1, Tx2, P_Syn, RfEn, Ana, IvFlt, Adc, Top_F(MHz), "
          "Idl_F(MHz), Duration(us), S_M,      S_C,      S_W,      S_H\r\n");
    else if (a.version == eVersion::V3)
      a.out->Append(
          "ID, Stage, Wait, PMU_I, F_H, C_H, M_C, P_C, Tx0, AP, Ldo, Tx1, AP, Ldo, Top_F(MHz), Idl_F(MHz), "
          "Duration(us), S_M,      S_C,      S_W,      S_H\r\n");

    // Starting each item at 4 makes a leading content without marks or head flags stage 5, the
    // frame tail.
    int running = 4;
    for (int p = 0; p < f.count; ++p) {
      const int number = f.first + p;
      // Count and first are independent fields and can point past the capacity: in V3, first 60
      // with count 10 reaches 69. The check keeps the array access in range; skipped contents
      // leave running unchanged.
      if (number >= l.contents || !program->contents[number].used) continue;
      const tagDumpContent& c = program->contents[number];
      const tagDecoded d = Decode(c, l, a.version, a.step, a.clockMHz, a.multiplier);
      int stage = 0;
      if (a.version == eVersion::V1) {
        const uint32_t tag = static_cast<uint32_t>(c.Bits(144, 16));
        // Bits 3-5 of the tag hold the stage. Only a tag with bit 15 set and bits 0-2 zero updates
        // the record: 0x8008 is stage 1 and is recorded, 0x8009 is also stage 1 but only printed.
        stage = static_cast<int>((tag >> 3) & 7);
        if (wave && (tag & 0x8000u) && (tag & 7) == 0) {
          // A frame head starts the count; each chirp head adds the item's
          // repeat count once, whichever of its segments carries the head.
          if (d.frameHead) wave->ChirpsPerFrame = 0;
          if (d.chirpHead) wave->ChirpsPerFrame += f.rpt;
          UpdateRecord(wave, stage, d, f.rpt, a.recordFactor);
        }
        PrintRowV1(a, number, stage, c, d);
        continue;
      }
      const int mcBit = a.version == eVersion::V2 ? 128 : 126;
      const int pcBit = a.version == eVersion::V2 ? 129 : 127;
      stage = ClassifyV23(c, d, mcBit, pcBit, running);
      running = stage;
      if (wave) {
        if (d.frameHead) wave->ChirpsPerFrame = 0;
        // Two start contents in an item repeated 128 times add 256 to the count that the frame
        // head reset.
        if (stage == 0) wave->ChirpsPerFrame += f.rpt;
        UpdateRecord(wave, stage, d, f.rpt, 1e6);
      }
      if (a.version == eVersion::V2) {
        if (stage == 0 && p != 0) a.out->Append("\r\n");
        PrintRowV2(a, number, stage, c, d);
      } else {
        PrintRowV3(a, number, stage, c, d);
        if (stage == 3 && p != f.count - 1) a.out->Append("\r\n");
      }
    }
    a.out->Append("\r\n");
    current = f.next;
  }
}

// Logs every slot at level 2, loaded or not, independent of the next links. An empty item slot
// shows rpt=0 and content[0~-1].
void LogProgramV2(const tagDumpArgs& a, const tagDumpProgram& program) {
  for (int n = 0; n < kItems; ++n) {
    const tagItemFields f = ItemFields(program.items[n].word, *a.layout);
    DbgOutputA(2, "Item[%d], rpt=%d, content[%d~%d], next=%d\r\n", n, f.rpt, f.first, f.first + f.count - 1, f.next);
  }
  for (int n = 0; n < kMaxContents; ++n) {
    const tagDumpContent& c = program.contents[n];
    const tagDecoded d = Decode(c, *a.layout, a.version, a.step, a.clockMHz, a.multiplier);
    DbgOutputA(2,
               "Content[%d], wait=(%d, %d), fheader=%d, cheader=%d, status=%d%d_%d%d%d_%d%d%d%d%d%d_%d%d, "
               "start_freq=%.2fMHz, stop_freq=%.2fMHz, time=%.2fus, stepMode=%d, stepCount=%u, stepWidth=%u, "
               "stepHeight=%d\r\n",
               n, c.Bit(124), c.Bit(125) == 0 ? 1 : 0, d.frameHead, d.chirpHead, c.Bit(150), c.Bit(151), c.Bit(146),
               c.Bit(145), c.Bit(144), c.Bit(141), c.Bit(140), c.Bit(139), c.Bit(138), c.Bit(137), c.Bit(136),
               c.Bit(129), c.Bit(128), d.start, d.end, d.duration, d.stepMode, d.stepCount, d.stepWidth, d.stepHeight);
  }
}

}  // namespace

// The index is the stage number from ClassifyV23 or the V1 tag, so the order of the names must
// follow those numbers. Anything outside 0..9 gives "Unknown"; the returned strings are static and
// must not be freed.
const char* GetSocPatGenStageName(int stage) {
  static const char* const kNames[] = {"T0", "T1", "T2", "T3", "T_Pre", "T_Nop", "T_Sp1", "T_Sp2", "T_MC", "T_PC"};
  if (stage < 0 || stage >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) return "Unknown";
  return kNames[stage];
}

// Appends to out and does nothing when registers or out is null; record may be null. The frequency
// step is derived from the clock, unlike in V2 and V3, where the caller passes it.
void ParserRegister_SocPatGen_V1(eRADAR_CHIP_TYPE type, CPtrCtrl* registers, CBaseStringA* out, double clockMHz,
                                 tagRADARPARAMETER* record, int /*chip*/) {
  if (!registers || !out) return;
  tagDumpProgram program;
  CaptureV1(registers, &program);
  const double multiplier = type == RADAR_CHIP_QUARTZ_A ? 1.0 : 3.0;
  // The record takes the synthesiser frequency times 3 for the two chips
  // that multiply it, whatever the printed factor.
  const double toHz = (RadarChip_IsFamily(type, eRadarChipFamily::Onyx) ? 3.0 : 1.0) * 1e6 / multiplier;
  tagDumpArgs a{eVersion::V1, &kV1, clockMHz, clockMHz / 131072.0, multiplier, toHz, out, record};
  Walk(a, &program);
}

// frequencyStep is MHz per word unit and scales the frequencies; clockMHz affects only the
// durations. For Onyx V both text and record carry the factor 9: 8500 MHz prints as 76500 and is
// recorded as 7.65e10 Hz.
void ParserRegister_SocPatGen_V2(eRADAR_CHIP_TYPE type, CPtrCtrl* registers, CBaseStringA* out, double clockMHz,
                                 double frequencyStep, tagRADARPARAMETER* record, int /*chip*/) {
  if (!registers || !out) return;
  tagDumpProgram program;
  CaptureV23(registers, &program);
  const double multiplier = type == RADAR_CHIP_ONYX_V ? 9.0 : 1.0;
  tagDumpArgs a{eVersion::V2, &kV2, clockMHz, frequencyStep, multiplier, 1e6, out, record};
  LogProgramV2(a, program);
  Walk(a, &program);
}

// Prints and records the synthesiser frequency unmultiplied, whatever the chip type. Capture is
// the same as for V2; only the layout and the row format differ.
void ParserRegister_SocPatGen_V3(eRADAR_CHIP_TYPE /*type*/, CPtrCtrl* registers, CBaseStringA* out, double clockMHz,
                                 double frequencyStep, tagRADARPARAMETER* record, int /*chip*/) {
  if (!registers || !out) return;
  tagDumpProgram program;
  CaptureV23(registers, &program);
  tagDumpArgs a{eVersion::V3, &kV3, clockMHz, frequencyStep, 1.0, 1e6, out, record};
  Walk(a, &program);
}
