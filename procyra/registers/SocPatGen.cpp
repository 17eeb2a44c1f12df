/*
 * Encodes chirp programs for a sequencer and appends them to a register list as descriptor writes.
 * A content is a 160-bit descriptor of one frequency segment, flat or stepped; an item is a 32-bit
 * word that repeats a run of consecutive contents and names the next item. Each generator version
 * turns groups and chirps into contents through its segment builder, and the shared program walk
 * collects the items and writes them after all contents. The program record carries the running
 * content number, the last calibrated chirp and the refusal counters through these steps. Whatever
 * does not fit is left out and makes the call return 0.
 */
#include "procyra/registers/SocPatGen.h"

#include "commora/BitField.h"
#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/registers/RegisterGenerate.h"

#include <algorithm>
#include <cmath>

// Bit positions of one content version; -1: the version has no such bit.
struct tagSOCPATGEN_CONTENT_LAYOUT {
  // The step count starts at bit 0 in all three layouts, so only its width is kept.
  int stepCountBits;
  int stepWidthStart, stepWidthBits;
  int startFreqStart, startFreqBits;
  int flag[16];  // by eSocContentFlag
  // First bit of the 6-bit gain code and the single phase bit, by transmitter. In the V3 table
  // transmitter 0 has its gain in bits 128 to 133 and its phase bit at 134.
  int ldo[2], antiPhase[2];
};

namespace {

// The height takes bits 32 to 59 and the two mode bits follow at 60 and 61, in every version. That
// leaves bits 62 and 63 of the same word for the head flags.
constexpr int kStepHeightStart = 32, kStepHeightBits = 28;
constexpr int kStepModeStart = 60;
constexpr int kContentBytes = 20;
// Saturation bound for the rounding helpers. It is far above every field width but still inside
// int64_t, so an absurd time becomes a count that the field checks refuse instead of overflowing.
constexpr int64_t kBig = int64_t{1} << 62;

//                                 Wait CH  FH  MC   PC   Syn  Rf   Ana  IvF  Adc  Zero PmuI Tx0  Tx1  Tx2  Wait2
const tagSOCPATGEN_CONTENT_LAYOUT kLayoutV3 = {
    31, 96, 16, 64, 32, {31, 62, 63, 126, 127, 112, 113, 114, 116, 117, 118, 119, 120, 121, -1, -1}, {128, 136}, {134, 142}};
// Wait moves from bit 31 to bit 124 here, which lets the step count use all 32 bits, against 31 in
// V3. The step width has 28 bits instead of 16.
const tagSOCPATGEN_CONTENT_LAYOUT kLayoutV2 = {
    32, 96, 28, 64, 32, {124, 62, 63, 128, 129, 136, 137, 138, 140, 141, 139, 150, 144, 145, 146, 125}, {-1, -1}, {-1, -1}};
// V1: no power or transmitter flags; "Wait2" names the two wait-mode bits'
// low bit (written 1), "PowerZero" the first of the four always-0 bits.
const tagSOCPATGEN_CONTENT_LAYOUT kLayoutV1 = {
    32, 64, 32, 96, 28, {126, 62, 63, 128, 129, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 124}, {-1, -1}, {-1, -1}};

// Rounds to whole clock cycles: 10 us at 100 MHz gives 1000. A negative time stays negative, which
// is why the builders test for at least 1 and not for nonzero.
int64_t Cycles(double us, double clockMHz) { return RegGen_Round(us * clockMHz, -kBig, kBig); }

// Steps of a ramp of the given cycles; no ramp without a positive width.
int64_t RampSteps(double us, double clockMHz, int stepWidth) {
  // Rounds twice, first to cycles and then to steps: 100 us at 100 MHz with a width of 8 gives
  // 10000 cycles and 1250 steps. A width below 1 would divide by zero or turn the sign, so it
  // gives 0 steps, which the V2 and V3 builders treat as no segment.
  if (stepWidth < 1) return 0;
  return RegGen_Round(static_cast<double>(Cycles(us, clockMHz)) / stepWidth, -kBig, kBig);
}

// Mode 0 stands for a segment without a slope. The tolerance lies far below the spacing of doubles
// at radio frequencies in MHz, so in effect the two values must be equal.
int FlatOrRamp(double a, double b, int rampMode) { return std::fabs(a - b) < 1e-16 ? 0 : rampMode; }

template <class Content>
int WriteSet(tagSOCPATGEN_PROGRAM* program, Content* contents, int count) {
  // Content is a derived type, so the addresses are taken through its own type and only then
  // stored as base pointers. The array has four places, and count must not exceed that.
  CSocPatGen_ContentBits* set[4] = {};
  for (int i = 0; i < count; ++i) set[i] = &contents[i];
  return WriteContents(program, set, count);
}

void AddItem(tagSOCPATGEN_PROGRAM* program, int64_t repeat, int first, int count) {
  tagSOCPATGEN_ITEM item;
  item.Repeat = repeat;
  item.ContentFirst = first;
  item.ContentCount = count;
  // The new item will sit at index size(), so this points to the one after it: the item at index 2
  // gets Next 3. For the last item that target does not exist, and RunProgram overwrites it.
  item.Next = static_cast<int64_t>(program->items.size()) + 1;
  program->items.push_back(item);
}

// Writes the items in creation order and reports what did not fit.
template <class Gen>
int FinishProgram(tagSOCPATGEN_PROGRAM* program) {
  for (size_t i = 0; i < program->items.size(); ++i) {
    uint32_t word = 0;
    // A refused item keeps its index and the later ones are still tried, so the Next values of the
    // written items keep their meaning.
    if (i >= static_cast<size_t>(SOCPATGEN_MAX_ITEMS) || !Gen::EncodeItem(program->items[i], &word)) {
      ++program->itemsRefused;
      continue;
    }
    // Split with the low byte first, because WriteDescriptorWords puts the word together again in
    // that order.
    uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                        static_cast<uint8_t>(word >> 24)};
    WriteDescriptorWords(1, static_cast<int>(i), bytes, 4, program->list);
  }

  // An empty program refuses nothing and counts as success, with nothing written. On failure the
  // list already holds everything that did fit, so the caller must look at the result before using
  // it.
  if (program->contentsRefused == 0 && program->itemsRefused == 0) return 1;
  DbgOutputA(3,
             "%s: the program (%d contents, %d items) does not fit the sequencer; %d contents and %d items "
             "were not written\r\n",
             Gen::Name(), program->contentNumber, static_cast<int>(program->items.size()), program->contentsRefused,
             program->itemsRefused);
  return 0;
}

// The program walk both versions share: an optional head calibration, then
// per group a calibration, the frame head, the chirp loop and the tail.
template <class Gen>
void StartProgram(tagSOCPATGEN_PROGRAM* program, CPtrCtrl* list) {
  // Copies the limits and the write format of the version into the program record, so that
  // WriteContents needs no template. All other fields start from the record's own defaults.
  program->list = list;
  program->maxContents = Gen::kMaxContents;
  program->chunked = Gen::kChunked;
}

// Each item covers contents start to start + k - 1, so start is read before the generator call
// that writes them. Nothing else may take content numbers between the two. A generator that
// returns 0 used no contents and gets no item, since an item over an empty run would mean nothing.
template <class Gen>
int RunProgram(Gen* gen, int insert, double* idleMHz, double* topMHz, CPtrCtrl* list) {
  tagSOCPATGEN_PROGRAM program;
  StartProgram<Gen>(&program, list);
  const int groups = std::clamp(gen->m_groupCount, 0, SOCPATGEN_MAX_GROUPS);
  auto chirpsOf = [](const tagSOCPATGEN_GROUP& g) { return std::clamp(g.ChirpCount, 0, SOCPATGEN_MAX_CHIRPS); };

  // Finds the first chirp of the whole program and compares all the others with it. If they all
  // match, one calibration in front of the program is enough.
  tagSOCPATGEN_CHIRP* first = nullptr;
  bool allSame = true;
  for (int g = 0; g < groups; ++g)
    for (int c = 0; c < chirpsOf(gen->m_groups[g]); ++c) {
      tagSOCPATGEN_CHIRP* chirp = &gen->m_groups[g].Chirps[c];
      if (!first)
        first = chirp;
      else if (!IsSameChirp(first, chirp))
        allSame = false;
    }

  // Only a chirp that a group holds is ever calibrated.
  bool head = false;
  if (insert && allSame && first) {
    const int start = program.contentNumber;
    const int k = gen->GenerateChirpCalibration(&program, first);
    // Remembered even when the calibration produced no content, so the walk below does not try the
    // same chirp shape again.
    program.lastCalibrated = first;
    if (k > 0) {
      AddItem(&program, 1, start, k);
      head = true;
    }
  }

  for (int g = 0; g < groups; ++g) {
    tagSOCPATGEN_GROUP& group = gen->m_groups[g];
    const int chirps = chirpsOf(group);
    // A group without chirps is dropped completely, with its frame head and its tail.
    if (chirps == 0) continue;
    bool groupSame = true;
    for (int c = 1; c < chirps; ++c) groupSame = groupSame && IsSameChirp(&group.Chirps[0], &group.Chirps[c]);
    // A group of equal chirps is calibrated once, in an item outside its repeat. After a head
    // calibration this test fails for every group, because lastCalibrated already matches. Before
    // any calibration lastCalibrated is null and IsSameChirp reports a difference.
    if (insert && groupSame && !IsSameChirp(&group.Chirps[0], program.lastCalibrated)) {
      const int start = program.contentNumber;
      const int k = gen->GenerateChirpCalibration(&program, &group.Chirps[0]);
      program.lastCalibrated = &group.Chirps[0];
      if (k > 0) AddItem(&program, 1, start, k);
    }

    int start = program.contentNumber;
    int k = gen->GeneratePre(&program, group);
    if (k > 0) AddItem(&program, 1, start, k);

    start = program.contentNumber;
    int total = 0;
    for (int c = 0; c < chirps; ++c) {
      tagSOCPATGEN_CHIRP* chirp = &group.Chirps[c];
      // Reached with a difference only in groups of mixed chirps. Their calibrations go into the
      // repeated run: for chirps A and B, with neither calibrated last, the item holds calibration
      // A, A, calibration B, B, and repeats all of it.
      if (insert && !IsSameChirp(chirp, program.lastCalibrated)) {
        total += gen->GenerateChirpCalibration(&program, chirp);
        program.lastCalibrated = chirp;
      }
      // Only the very first chirp reports its realised frequencies. If group 0 has no chirps,
      // nothing is written to the out values.
      const bool reports = g == 0 && c == 0;
      total += gen->GenerateChirp(&program, chirp, reports ? idleMHz : nullptr, reports ? topMHz : nullptr);
    }
    if (total > 0) AddItem(&program, group.Repeat, start, total);

    start = program.contentNumber;
    k = gen->GenerateNop(&program, group);
    if (k > 0) AddItem(&program, 1, start, k);
  }

  // Closes the loop. With a head calibration in item 0 the program returns to item 1, so the
  // calibration runs once: four items have the Next values 1, 2, 3, 1. Without it the last item
  // returns to item 0.
  if (!program.items.empty()) program.items.back().Next = head ? 1 : 0;
  return FinishProgram<Gen>(&program);
}

// The calibration program's two items: the sweep and the park that repeats itself.
template <class Gen>
int FinishCalibration(tagSOCPATGEN_PROGRAM* program, int swept, bool parked) {
  tagSOCPATGEN_ITEM sweep;
  // WriteContents numbers only the used contents, starting at 0, so the swept ones take 0 to swept
  // - 1 and the park content has exactly the number swept.
  sweep.ContentFirst = 0;
  sweep.ContentCount = swept;
  sweep.Next = 1;
  program->items.push_back(sweep);
  if (parked) {
    tagSOCPATGEN_ITEM park;
    park.ContentFirst = swept;
    park.ContentCount = 1;
    // The park is item 1 and names itself as its successor, so the sequencer stays there once the
    // sweep is done.
    park.Next = 1;
    program->items.push_back(park);
  }
  return FinishProgram<Gen>(program);
}

int EncodeItem(const tagSOCPATGEN_ITEM& item, const int (&layout)[4][2], int64_t maxContents, uint32_t* word) {
  *word = 0;
  // The order must match the rows of layout: repeat, next, first content, content count, each as
  // start bit and width.
  const int64_t values[4] = {item.Repeat, item.Next, item.ContentFirst, item.ContentCount};
  for (int f = 0; f < 4; ++f)
    if (values[f] < 0 || !IsValueInBitField(static_cast<uint64_t>(values[f]), layout[f][1])) return 0;
  // Each field may fit its own width while the run still reaches past the last content, so the end
  // of the run is checked as well.
  if (item.ContentFirst + item.ContentCount > maxContents) return 0;
  uint8_t bytes[4] = {};
  for (int f = 0; f < 4; ++f) SetBufferValueByBit(bytes, 4, layout[f][0], layout[f][1], static_cast<uint64_t>(values[f]));
  *word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
          static_cast<uint32_t>(bytes[3]) << 24;
  return 1;
}

}  // namespace

// ---- Shared records and writers -------------------------------------------

int IsSameChirp(const tagSOCPATGEN_CHIRP* a, const tagSOCPATGEN_CHIRP* b) {
  // Compares only the frequency shape: both frequencies, the four times, the step width and the
  // sawtooth setting. Transmitter masks, gains and power settings are left out, so chirps that
  // differ only in these share one calibration. A null on either side counts as different, which
  // is what makes the first chirp get calibrated.
  if (!a || !b) return 0;
  if (a == b) return 1;
  auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-16; };
  return near(a->IdleFreqMHz, b->IdleFreqMHz) && near(a->TopFreqMHz, b->TopFreqMHz) &&
                 near(a->StartTimeUS, b->StartTimeUS) && near(a->UpTimeUS, b->UpTimeUS) &&
                 near(a->DownTimeUS, b->DownTimeUS) && near(a->StopTimeUS, b->StopTimeUS) &&
                 a->StepWidth == b->StepWidth && a->Sawtooth == b->Sawtooth
             ? 1
             : 0;
}

// Appends one descriptor as its data words, then the command that carries its number, then a zero
// command. The list order is the order of the writes on the device, so the data must stand before
// its command. A 20-byte content gives five data writes and two command writes; bytes beyond a
// whole word are ignored.
void WriteDescriptorWords(int isItem, int number, const uint8_t* bytes, int byteCount, CPtrCtrl* list) {
  if (!list || !bytes) return;
  const int words = std::clamp(byteCount / 4, 0, 5);
  for (int k = 0; k < words; ++k) {
    const uint8_t* b = bytes + 4 * k;
    uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                    static_cast<uint32_t>(b[3]) << 24;
    RegGen_Add(list, SOCPATGEN_REG_DATA0 + 4 * static_cast<uint32_t>(k), word);
  }
  RegGen_Add(list, SOCPATGEN_REG_COMMAND,
             static_cast<uint32_t>(number) | (isItem ? SOCPATGEN_CMD_ITEM : SOCPATGEN_CMD_CONTENT));
  RegGen_Add(list, SOCPATGEN_REG_COMMAND, 0);
}

// Does the same through only four data registers. A content takes two rounds: words 0 to 3 with
// the first command, then word 4 in the first data register with the follow-up command, both under
// the same number. That makes nine writes instead of seven. An item is a single word and needs one
// round.
void WriteDescriptorChunks(int isItem, int number, const uint8_t* bytes, int byteCount, CPtrCtrl* list) {
  if (!list || !bytes) return;
  const int words = std::clamp(byteCount / 4, 0, 5);
  for (int first = 0, chunk = 0; first < words; first += 4, ++chunk) {
    for (int k = first; k < words && k < first + 4; ++k) {
      const uint8_t* b = bytes + 4 * k;
      uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                      static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
      RegGen_Add(list, SOCPATGEN_REG_DATA0 + 4 * static_cast<uint32_t>(k - first), word);
    }
    uint32_t command = isItem ? SOCPATGEN_CMD_ITEM : (chunk == 0 ? SOCPATGEN_CMD_CONTENT : SOCPATGEN_CMD_CONTENT_NEXT);
    RegGen_Add(list, SOCPATGEN_REG_COMMAND, static_cast<uint32_t>(number) | command);
    RegGen_Add(list, SOCPATGEN_REG_COMMAND, 0);
  }
}

// Gives each used content the next number and writes it in the format of the version. Null and
// unused slots take no number: with slots 0 and 3 used and the counter at 7, they become 7 and 8
// and the result is 2.
int WriteContents(tagSOCPATGEN_PROGRAM* program, CSocPatGen_ContentBits* const* contents, int count) {
  int used = 0;
  for (int i = 0; i < count; ++i) {
    CSocPatGen_ContentBits* c = contents[i];
    if (!c || !c->m_used) continue;
    ++used;
    // The number is spent before the checks, and a refused content still counts in the result. The
    // items built from these counts therefore keep pointing at the right contents.
    const int number = program->contentNumber++;
    if (number >= program->maxContents || !c->m_fits) {
      ++program->contentsRefused;
      continue;
    }
    if (program->chunked)
      WriteDescriptorChunks(0, number, c->Bytes(), kContentBytes, program->list);
    else
      WriteDescriptorWords(0, number, c->Bytes(), kContentBytes, program->list);
  }
  return used;
}

int SocPatGen_EncodeItemV2(const tagSOCPATGEN_ITEM& item, uint32_t* word) {
  // With bit 0 as the lowest, repeat 4, next 2, first content 5 and three contents give 4 << 16 |
  // 5 << 10 | 3 << 5 | 2 = 0x41462.
  static const int kLayout[4][2] = {{16, 16}, {0, 5}, {10, 6}, {5, 5}};  // rpt, next, first, count
  return EncodeItem(item, kLayout, SOCPATGEN_MAX_CONTENTS, word);
}

int SocPatGen_EncodeItemV3(const tagSOCPATGEN_ITEM& item, uint32_t* word) {
  // The repeat has only 15 bits here, so 32767 is the largest that is accepted, against 65535 in
  // the other two versions.
  static const int kLayout[4][2] = {{0, 15}, {15, 5}, {20, 6}, {26, 6}};
  return EncodeItem(item, kLayout, SOCPATGEN_MAX_CONTENTS, word);
}

int SocPatGen_EncodeItemV1(const tagSOCPATGEN_ITEM& item, uint32_t* word) {
  // The first content has 5 bits instead of 6, so a run can start no later than content 31.
  static const int kLayout[4][2] = {{16, 16}, {0, 5}, {10, 5}, {5, 5}};
  return EncodeItem(item, kLayout, SOCPATGEN_V1_MAX_CONTENTS, word);
}

// ---- Contents ---------------------------------------------------------------

CSocPatGen_ContentBits::CSocPatGen_ContentBits(const tagSOCPATGEN_CONTENT_LAYOUT* layout, int chipType)
    : m_chipType(chipType), m_layout(layout) {}

// Makes no range check of its own. The segment setters test their values against the field widths
// and clear m_fits, which later keeps the content from being written.
void CSocPatGen_ContentBits::Put(int start, int count, uint64_t value) {
  SetBufferValueByBit(m_bits, kContentBytes, start, count, value);
}

uint64_t CSocPatGen_ContentBits::Field(int start, int count) const {
  return GetBufferValueByBit(m_bits, kContentBytes, start, count);
}

uint32_t CSocPatGen_ContentBits::Word(int k) const { return static_cast<uint32_t>(Field(32 * k, 32)); }

void CSocPatGen_ContentBits::SetFlag(eSocContentFlag flag, int on) {
  // A flag that the version does not have is skipped silently, so shared code can set it without
  // asking for the version. GetFlag answers 0 for such a flag.
  const int bit = m_layout->flag[static_cast<int>(flag)];
  if (bit >= 0) Put(bit, 1, on ? 1 : 0);
}

int CSocPatGen_ContentBits::GetFlag(eSocContentFlag flag) const {
  const int bit = m_layout->flag[static_cast<int>(flag)];
  return bit >= 0 ? static_cast<int>(Field(bit, 1)) : 0;
}

// A 1 switches the named part off. PowerZero is written as 0 on each call, whatever the arguments
// are.
void CSocPatGen_ContentBits::SetLowPowerFlags(int synOff, int rfOff, int anaOff, int ivFltOff, int adcOff) {
  SetFlag(eSocContentFlag::PowerSyn, synOff);
  SetFlag(eSocContentFlag::PowerRf, rfOff);
  SetFlag(eSocContentFlag::PowerAna, anaOff);
  SetFlag(eSocContentFlag::PowerZero, 0);
  SetFlag(eSocContentFlag::PowerIvFilter, ivFltOff);
  SetFlag(eSocContentFlag::PowerAdc, adcOff);
}

void CSocPatGen_ContentBits::SetTxGain(int tx, int gainIndex, int antiPhase) {
  // Only the V3 table has positions for gain and phase, so this does nothing on the other
  // versions. The clamp keeps the gain code inside its six bits and away from the phase bit next
  // to it.
  if (tx < 0 || tx > 1 || m_layout->ldo[tx] < 0) return;
  Put(m_layout->ldo[tx], 6, static_cast<uint64_t>(std::clamp(gainIndex, 0, 63)));
  Put(m_layout->antiPhase[tx], 1, antiPhase != 0 ? 1 : 0);
}

// Encodes a run of n steps from startMHz towards stopMHz and reports the frequencies that the
// integer fields really give. With a step of 0.5, 100.2 to 104 in four steps: the start word is
// 200, so the start is 100.0; the height is 4 / (3 * 0.5), rounded to 3; the stop becomes 100 + 3
// * 3 * 0.5 = 104.5.
void CSocPatGen_ContentBits::SetSegment(double step, double startMHz, double stopMHz, int stepMode, int64_t n,
                                        int64_t stepWidth, double* realisedStart, double* realisedStop) {
  const uint32_t word = static_cast<uint32_t>(RegGen_Round(startMHz / step, -kBig, kBig));
  const double start = word * step;
  int64_t height = 0;
  // A single step has no height and would divide by zero below. A count of 0 is raised to 1, while
  // a negative one stays and is refused further down.
  if (n < 2) {
    if (n == 0) n = 1;
  } else {
    // Measured from the realised start, so the rounding of the start word does not add to the
    // error at the end of the ramp.
    height = RegGen_Round((stopMHz - start) / (static_cast<double>(n - 1) * step), INT32_MIN, INT32_MAX);
  }
  const int64_t stopWord = RegGen_Floor(((n - 1) * static_cast<double>(height) * step + start) / step, -kBig, kBig);
  const double stop = static_cast<uint32_t>(stopWord) * step;

  // A value that does not fit only clears m_fits. The content keeps its slot and its number, and
  // WriteContents counts it as refused.
  if (n < 1 || !IsValueInBitField(static_cast<uint64_t>(n), m_layout->stepCountBits)) m_fits = 0;
  if (stepWidth < 0 || !IsValueInBitField(static_cast<uint64_t>(stepWidth), m_layout->stepWidthBits)) m_fits = 0;
  // The height is signed and stored as 28-bit two's complement, so it may run from -134217728 to
  // 134217727. Falling ramps need the negative half.
  if (height < -(int64_t{1} << 27) || height >= (int64_t{1} << 27)) m_fits = 0;

  Put(m_layout->stepWidthStart, m_layout->stepWidthBits, static_cast<uint64_t>(stepWidth));
  Put(m_layout->startFreqStart, m_layout->startFreqBits, word);
  Put(kStepModeStart, 2, static_cast<uint64_t>(stepMode));
  Put(kStepHeightStart, kStepHeightBits, static_cast<uint64_t>(height));
  Put(0, m_layout->stepCountBits, static_cast<uint64_t>(n));
  if (realisedStart) *realisedStart = start;
  if (realisedStop) *realisedStop = stop;
}

CSocPatGen_ContentDescriptor_V3::CSocPatGen_ContentDescriptor_V3(int chipType)
    : CSocPatGen_ContentBits(&kLayoutV3, chipType) {}

CSocPatGen_ContentDescriptor_V2::CSocPatGen_ContentDescriptor_V2(int chipType)
    : CSocPatGen_ContentBits(&kLayoutV2, chipType) {}

void CSocPatGen_ContentDescriptor_V2::SetTxFlags(int tx0Off, int tx1Off, int tx2Off) {
  // Transmitters that the chip type does not have stay marked off: Onyx V uses all three
  // arguments, Quartz B the first two, and any other chip type none.
  int flags[3] = {1, 1, 1};
  if (m_chipType == RADAR_CHIP_ONYX_V) {
    flags[0] = tx0Off, flags[1] = tx1Off, flags[2] = tx2Off;
  } else if (m_chipType == RADAR_CHIP_QUARTZ_B) {
    flags[0] = tx0Off, flags[1] = tx1Off;
  }
  SetFlag(eSocContentFlag::Tx0, flags[0]);
  SetFlag(eSocContentFlag::Tx1, flags[1]);
  SetFlag(eSocContentFlag::Tx2, flags[2]);
}

int CSocPatGen_ContentDescriptor_V2::Set(int wait, double step, double startMHz, double stopMHz, int stepMode, int64_t n,
                                         int64_t stepWidth, int tx0Off, int tx1Off, int tx2Off, double* realisedStart,
                                         double* realisedStop) {
  // Returns before touching anything, so an unwanted segment simply stays unused. The builders add
  // up the results, which makes 0 or 1 the right answer here.
  if (n < 1 || stepWidth < 1) return 0;
  m_used = 1;
  SetFlag(eSocContentFlag::Wait, wait != 0);
  SetFlag(eSocContentFlag::Wait2, 0);
  SetTxFlags(tx0Off, tx1Off, tx2Off);
  // Both head flags are cleared on each call, so a caller must set them after building the
  // segments, never before.
  SetFlag(eSocContentFlag::FrameHead, 0);
  SetFlag(eSocContentFlag::ChirpHead, 0);
  SetSegment(step, startMHz, stopMHz, stepMode, n, stepWidth, realisedStart, realisedStop);
  return 1;
}

// ---- Segment builders ------------------------------------------------------------

int BuildChirpSegments(CSocPatGen_ContentDescriptor_V3* c, double clockMHz, double step, double idleMHz, double topMHz,
                       double startUS, double upUS, double downUS, double stopUS, int stepWidth, int sawtooth,
                       double* outIdleMHz, double* outTopMHz) {
  // Fills four fixed slots: hold, up ramp, down ramp and final hold. c must point to four
  // contents. A slot whose time comes to less than one cycle or step stays unused, and the slot
  // index keeps its meaning for the phase masks used later.
  int count = 0;
  int64_t n = Cycles(startUS, clockMHz);
  if (n >= 1) {
    // A flat part is n steps of one cycle each. This puts the duration into the 31-bit count,
    // since the 16-bit width of V3 would already end at 65535 cycles.
    c[0].SetSegment(step, idleMHz, idleMHz, 0, n, 1, nullptr, nullptr);
    c[0].m_used = 1;
    ++count;
  }
  double idle = idleMHz, top = topMHz;
  n = RampSteps(upUS, clockMHz, stepWidth);
  if (n >= 1) {
    // idle and top take over the realised ends of the up ramp, so the down ramp starts exactly
    // where this one stopped.
    c[1].SetSegment(step, idleMHz, topMHz, FlatOrRamp(topMHz, idleMHz, 3), n, stepWidth, &idle, &top);
    c[1].m_used = 1;
    ++count;
    if (outIdleMHz) *outIdleMHz = idle;
    if (outTopMHz) *outTopMHz = top;
  }
  n = RampSteps(downUS, clockMHz, stepWidth);
  if (n >= 1) {
    double stop = 0;
    c[2].SetSegment(step, top, idle, FlatOrRamp(top, idle, sawtooth ? 1 : 2), n, stepWidth, nullptr, &stop);
    c[2].m_used = 1;
    ++count;
    // The end of the down ramp replaces the idle frequency reported by the up ramp, because the
    // rounded step height may not lead back to the same value.
    if (outIdleMHz) *outIdleMHz = stop;
  }
  n = Cycles(stopUS, clockMHz);
  if (n >= 1) {
    c[3].SetSegment(step, idleMHz, idleMHz, 0, n, 1, nullptr, nullptr);
    c[3].m_used = 1;
    ++count;
  }
  return count;
}

int BuildChirpSegmentsV2(int wait, CSocPatGen_ContentDescriptor_V2* c, double clockMHz, double step, double idleMHz,
                         double topMHz, double startUS, double upUS, double downUS, double stopUS, int stepWidth,
                         int sawtooth, int tx0Off, int tx1Off, int tx2Off, double* outIdleMHz, double* outTopMHz) {
  // Set returns 1 only for a segment it used, so the results can be summed directly. The wait flag
  // and the transmitter states go to all four segments alike.
  int count = c[0].Set(wait, step, idleMHz, idleMHz, 0, Cycles(startUS, clockMHz), 1, tx0Off, tx1Off, tx2Off,
                       nullptr, nullptr);
  double idle = idleMHz, top = topMHz;
  if (c[1].Set(wait, step, idleMHz, topMHz, FlatOrRamp(topMHz, idleMHz, 3), RampSteps(upUS, clockMHz, stepWidth),
               stepWidth, tx0Off, tx1Off, tx2Off, &idle, &top)) {
    ++count;
    if (outIdleMHz) *outIdleMHz = idle;
    if (outTopMHz) *outTopMHz = top;
  }
  double stop = 0;
  if (c[2].Set(wait, step, top, idle, FlatOrRamp(top, idle, sawtooth ? 1 : 2), RampSteps(downUS, clockMHz, stepWidth),
               stepWidth, tx0Off, tx1Off, tx2Off, nullptr, &stop)) {
    ++count;
    // As in V3, the idle frequency finally reported is the one the down ramp reaches, when there
    // is a down ramp.
    if (outIdleMHz) *outIdleMHz = stop;
  }
  count += c[3].Set(wait, step, idleMHz, idleMHz, 0, Cycles(stopUS, clockMHz), 1, tx0Off, tx1Off, tx2Off, nullptr,
                    nullptr);
  return count;
}

namespace {

// Hold, stepped sweep and return of the modulation calibration (V3): the
// return takes as long as the sweep.
int BuildCalibrationSegments(CSocPatGen_ContentDescriptor_V3* c, double clockMHz, double step, double startMHz,
                             double holdUS, double sweepUS, double returnUS, int steps) {
  int count = 0;
  int64_t n = Cycles(holdUS, clockMHz);
  if (n >= 1) {
    c[0].SetSegment(step, startMHz, startMHz, 0, n, 1, nullptr, nullptr);
    c[0].m_used = 1;
    ++count;
  }
  int64_t width = 0;
  // Each sweep step lasts a whole number of microseconds. At 100 MHz, 1000 us in 64 steps is
  // 15.625 us, rounded to 16, so the width is 1600 cycles and the sweep really takes 1024 us.
  if (steps >= 1)
    width = RegGen_Round(static_cast<double>(Cycles(sweepUS, clockMHz)) / clockMHz / steps, -kBig, kBig) *
            static_cast<int64_t>(clockMHz);
  // Consecutive sweep steps lie 16384 frequency units apart, so 64 steps span 63 * 16384 units.
  const double stopMHz = startMHz + step * 16384.0 * (steps - 1);
  double first = startMHz, last = stopMHz;
  if (steps >= 1 && width >= 1) {
    c[1].SetSegment(step, startMHz, stopMHz, 0, steps, width, &first, &last);
    c[1].m_used = 1;
    ++count;
  }
  // returnUS only decides whether there is a return. Its length comes from the same step count and
  // width as the sweep, run between the realised ends in the opposite direction.
  if (Cycles(returnUS, clockMHz) >= 1 && steps >= 1 && width >= 1) {
    c[2].SetSegment(step, last, first, 0, steps, width, nullptr, nullptr);
    c[2].m_used = 1;
    ++count;
  }
  return count;
}

// The same for V2: the return lasts returnUS in single-cycle steps.
int BuildCalibrationSegmentsV2(CSocPatGen_ContentDescriptor_V2* c, double clockMHz, double step, double startMHz,
                               double holdUS, double sweepUS, double returnUS, int steps) {
  int count = c[0].Set(0, step, startMHz, startMHz, 0, Cycles(holdUS, clockMHz), 1, 0, 0, 0, nullptr, nullptr);
  int64_t width = 0;
  if (steps >= 1) {
    const double sweep = static_cast<double>(Cycles(sweepUS, clockMHz)) / clockMHz;
    // Here the product with the clock is rounded, where V3 first cuts the clock down to an
    // integer. Both give the same width for a whole-number clock.
    width = RegGen_Round(RegGen_Round(sweep / steps, -kBig, kBig) * clockMHz, -kBig, kBig);
  }
  const double stopMHz = startMHz + step * 16384.0 * (steps - 1);
  double first = startMHz, last = stopMHz;
  // With no steps the width is 0, Set refuses the segment, and first and last keep the requested
  // values for the return.
  count += c[1].Set(0, step, startMHz, stopMHz, 0, steps, width, 0, 0, 0, &first, &last);
  count += c[2].Set(0, step, last, first, 0, Cycles(returnUS, clockMHz), 1, 0, 0, 0, nullptr, nullptr);
  return count;
}

void SetCalibrationMarks(CSocPatGen_ContentBits* c, int modCal) {
  // Every calibration content carries the Cal mark. ModCal is passed as 1 only for the stepped
  // sweep, not for its holds or return.
  c->SetFlag(eSocContentFlag::ModCal, modCal);
  c->SetFlag(eSocContentFlag::Cal, 1);
}

}  // namespace

// ---- V3 -------------------------------------------------------------------------

CSocPatGen_Generator_V3::CSocPatGen_Generator_V3() = default;

int CSocPatGen_Generator_V3::GenerateCalibration(double startMHz, double holdUS, double sweepUS, double returnUS,
                                                 double parkUS, int steps, CPtrCtrl* list) {
  if (!list) return 0;
  tagSOCPATGEN_PROGRAM program;
  StartProgram<CSocPatGen_Generator_V3>(&program, list);
  // Slots 0 to 2 are hold, sweep and return, and slot 3 is the park. They are written in one call,
  // so the park gets the number right after the swept contents, as FinishCalibration expects.
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  const int k = BuildCalibrationSegments(c, m_clockMHz, m_stepMHz, startMHz, holdUS, sweepUS, returnUS, steps);
  SetCalibrationMarks(&c[0], 0);
  SetCalibrationMarks(&c[1], 1);
  if (returnUS > 0) SetCalibrationMarks(&c[2], 0);
  const int64_t park = Cycles(parkUS, m_clockMHz);
  if (park >= 1) {
    c[3].SetSegment(m_stepMHz, startMHz, startMHz, 0, park, 1, nullptr, nullptr);
    c[3].m_used = 1;
    SetCalibrationMarks(&c[3], 0);
  }
  WriteSet(&program, c, 4);
  return FinishCalibration<CSocPatGen_Generator_V3>(&program, k, park >= 1);
}

int CSocPatGen_Generator_V3::Generate(int insertChirpCalibration, double* idleMHz, double* topMHz, CPtrCtrl* list) {
  if (!list) return 0;
  return RunProgram(this, insertChirpCalibration, idleMHz, topMHz, list);
}

namespace {

// Transmitter states, gain codes and power flags of a frame head or tail.
void SetFrameTx(CSocPatGen_ContentDescriptor_V3* c, const tagSOCPATGEN_GROUP& group) {
  for (int k = 0; k < 2; ++k) {
    // The descriptor flag is inverted: 1 means off. Any low power level switches both transmitters
    // off in the frame head and tail, whatever TxFlags says.
    const bool on = ((group.TxFlags >> k) & 1) && group.LowPowerLevel == 0;
    c->SetFlag(k == 0 ? eSocContentFlag::Tx0 : eSocContentFlag::Tx1, on ? 0 : 1);
    const bool hasChirp = group.ChirpCount > 0;
    // The head and tail take gain and phase from the first chirp of the group, so these do not
    // change when the chirp loop begins.
    c->SetTxGain(k, hasChirp ? group.Chirps[0].TxGainIndex[k] : 0, hasChirp ? group.Chirps[0].TxAntiPhase[k] : 0);
  }
}

}  // namespace

int CSocPatGen_Generator_V3::GeneratePre(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group) {
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  // Equal frequencies and zero ramp and stop times leave only slot 0 to be used. A head time below
  // one cycle leaves that unused too, and the group then has no frame head content.
  BuildChirpSegments(c, m_clockMHz, m_stepMHz, group.PreFreqMHz, group.PreFreqMHz, group.PreTimeUS, 0, 0, 0, 1, 0,
                     nullptr, nullptr);
  // Chip index 0 runs on without waiting; the other chips get the wait flag at each frame head.
  c[0].SetFlag(eSocContentFlag::Wait, m_chipIndex != 0);
  c[0].SetFlag(eSocContentFlag::FrameHead, 1);
  c[0].SetFlag(eSocContentFlag::ChirpHead, 0);
  SetFrameTx(&c[0], group);
  if (group.LowPowerLevel != 0) c[0].SetLowPowerFlags(0, 1, 0, 0, 0);
  return WriteSet(program, c, 4);
}

int CSocPatGen_Generator_V3::GenerateNop(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group) {
  const bool deepSleep = group.LowPowerLevel == 3 || group.LowPowerLevel == 4;
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  // Levels 3 and 4 use the ramp slots for two more flat parts of 1 us and 1000 us. These come on
  // top of NopTimeUS, so the tail lasts 1001 us longer.
  BuildChirpSegments(c, m_clockMHz, m_stepMHz, group.NopFreqMHz, group.NopFreqMHz, group.NopTimeUS,
                     deepSleep ? 1.0 : 0.0, deepSleep ? 1000.0 : 0.0, 0, 1, 0, nullptr, nullptr);
  SetFrameTx(&c[0], group);
  // Tails shorter than 500 us keep everything powered. From there on, level 1 switches off only
  // what rfOff and ivFltOff control. Level 2 and above switch off the rest as well, but only when
  // the next frame head lasts at least 300 us.
  if (group.LowPowerLevel != 0 && group.NopTimeUS >= 500) {
    const int a = group.LowPowerLevel >= 2 && group.PreTimeUS >= 300 ? 1 : 0;
    c[0].SetLowPowerFlags(a, 1, a, 1, a);
  }
  if (deepSleep) {
    // The 1 us part turns everything off and sets PmuI; the 1000 us part after it clears the power
    // flags again.
    c[1].SetLowPowerFlags(1, 1, 1, 1, 1);
    c[1].SetFlag(eSocContentFlag::PmuI, 1);
    c[2].SetLowPowerFlags(0, 0, 0, 0, 0);
  }
  return WriteSet(program, c, 4);
}

int CSocPatGen_Generator_V3::GenerateChirp(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp, double* idleMHz,
                                           double* topMHz) {
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  BuildChirpSegments(c, m_clockMHz, m_stepMHz, chirp->IdleFreqMHz, chirp->TopFreqMHz, chirp->StartTimeUS,
                     chirp->UpTimeUS, chirp->DownTimeUS, chirp->StopTimeUS, chirp->StepWidth, chirp->Sawtooth, idleMHz,
                     topMHz);
  bool head = true;
  for (int j = 0; j < 4; ++j) {
    if (!c[j].m_used) continue;
    // The chirp head belongs to the first segment in use: normally the hold, but the up ramp when
    // the start time is 0.
    c[j].SetFlag(eSocContentFlag::ChirpHead, head);
    head = false;
    for (int k = 0; k < 2; ++k) {
      const bool used = (chirp->TxMask >> k) & 1;
      // Bit j of a phase mask stands for slot j: hold, up, down, final hold. At a low power level,
      // a TxPhaseMask of 2 leaves the transmitter on during the up ramp only, and only if TxMask
      // selects it.
      const bool on = chirp->LowPowerLevel == 0 ? used : used && ((chirp->TxPhaseMask[k] >> j) & 1);
      c[j].SetFlag(k == 0 ? eSocContentFlag::Tx0 : eSocContentFlag::Tx1, on ? 0 : 1);
      c[j].SetTxGain(k, chirp->TxGainIndex[k], chirp->TxAntiPhase[k]);
    }
    if (chirp->LowPowerLevel != 0) {
      const int rfOff = ((chirp->RfPhaseMask >> j) & 1) ? 0 : 1;
      // The filter stays on in each slot where either transmitter's phase mask has its bit set,
      // even if TxMask leaves that transmitter out.
      const int ivOff = (((chirp->TxPhaseMask[0] | chirp->TxPhaseMask[1]) >> j) & 1) ? 0 : 1;
      c[j].SetLowPowerFlags(0, rfOff, 0, ivOff, 0);
    }
  }
  return WriteSet(program, c, 4);
}

int CSocPatGen_Generator_V3::GenerateChirpCalibration(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp) {
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  // Keeps the chirp's ramps but replaces both holds by 100 us. Those holds are the 200 in the span
  // below.
  BuildChirpSegments(c, m_clockMHz, m_stepMHz, chirp->IdleFreqMHz, chirp->TopFreqMHz, 100, chirp->UpTimeUS,
                     chirp->DownTimeUS, 100, chirp->StepWidth, chirp->Sawtooth, nullptr, nullptr);
  for (Content& content : c) content.SetFlag(eSocContentFlag::Cal, 1);
  // Written back into the caller's chirp, which is why the parameter is not const. The V2 and V1
  // generators leave this field alone.
  chirp->CalibrationSpanUS = chirp->UpTimeUS + 200 + chirp->DownTimeUS;
  return WriteSet(program, c, 4);
}

// ---- V2 -------------------------------------------------------------------------

CSocPatGen_Generator_V2::CSocPatGen_Generator_V2() = default;

int CSocPatGen_Generator_V2::GenerateCalibration(double startMHz, double holdUS, double sweepUS, double returnUS,
                                                 double parkUS, int steps, CPtrCtrl* list) {
  if (!list) return 0;
  tagSOCPATGEN_PROGRAM program;
  StartProgram<CSocPatGen_Generator_V2>(&program, list);
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  const int k = BuildCalibrationSegmentsV2(c, m_clockMHz, m_stepMHz, startMHz, holdUS, sweepUS, returnUS, steps);
  SetCalibrationMarks(&c[0], 0);
  SetCalibrationMarks(&c[1], 1);
  SetCalibrationMarks(&c[2], 0);
  // The result of Set tells whether the park time came to at least one cycle. The same answer
  // decides on the marks and on the second item.
  const bool parked =
      c[3].Set(0, m_stepMHz, startMHz, startMHz, 0, Cycles(parkUS, m_clockMHz), 1, 0, 0, 0, nullptr, nullptr) != 0;
  if (parked) SetCalibrationMarks(&c[3], 0);
  WriteSet(&program, c, 4);
  return FinishCalibration<CSocPatGen_Generator_V2>(&program, k, parked);
}

int CSocPatGen_Generator_V2::Generate(int insertChirpCalibration, double* idleMHz, double* topMHz, CPtrCtrl* list) {
  if (!list) return 0;
  return RunProgram(this, insertChirpCalibration, idleMHz, topMHz, list);
}

int CSocPatGen_Generator_V2::GeneratePre(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group) {
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  int off[3];
  // Builds the inverted transmitter flags, where 0 means on: the group must select the transmitter
  // and the low power level must be 0.
  for (int k = 0; k < 3; ++k) off[k] = ((group.TxFlags >> k) & 1) && group.LowPowerLevel == 0 ? 0 : 1;
  BuildChirpSegmentsV2(m_chipIndex != 0, c, m_clockMHz, m_stepMHz, group.PreFreqMHz, group.PreFreqMHz, group.PreTimeUS,
                       0, 0, 0, 1, 0, off[0], off[1], off[2], nullptr, nullptr);
  // Set has just cleared this flag, so it can only be raised after the builder has run.
  c[0].SetFlag(eSocContentFlag::FrameHead, 1);
  c[0].SetFlag(eSocContentFlag::ChirpHead, 0);
  if (group.LowPowerLevel != 0) c[0].SetLowPowerFlags(0, 1, 0, 0, 0);
  return WriteSet(program, c, 4);
}

int CSocPatGen_Generator_V2::GenerateNop(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group) {
  const bool deepSleep = group.LowPowerLevel == 3 || group.LowPowerLevel == 4;
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  int off[3];
  for (int k = 0; k < 3; ++k) off[k] = ((group.TxFlags >> k) & 1) && group.LowPowerLevel == 0 ? 0 : 1;
  BuildChirpSegmentsV2(0, c, m_clockMHz, m_stepMHz, group.NopFreqMHz, group.NopFreqMHz, group.NopTimeUS,
                       deepSleep ? 1.0 : 0.0, deepSleep ? 1000.0 : 0.0, 0, 1, 0, off[0], off[1], off[2], nullptr,
                       nullptr);
  if (group.LowPowerLevel != 0 && group.NopTimeUS >= 500) {
    const int a = group.LowPowerLevel >= 2 && group.PreTimeUS >= 300 ? 1 : 0;
    c[0].SetLowPowerFlags(a, 1, a, 1, a);
  }
  if (deepSleep) {
    c[1].SetLowPowerFlags(1, 1, 1, 1, 1);
    c[1].SetFlag(eSocContentFlag::PmuI, 1);
    // Unlike V3, the 1000 us part keeps all power flags set here, and only PmuI is limited to the
    // 1 us part.
    c[2].SetLowPowerFlags(1, 1, 1, 1, 1);
  }
  return WriteSet(program, c, 4);
}

int CSocPatGen_Generator_V2::GenerateChirp(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp, double* idleMHz,
                                           double* topMHz) {
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  // Only a starting value for the builder. The loop below replaces the transmitter flags of each
  // used segment through SetTxFlags.
  const int allOff = chirp->LowPowerLevel != 0;
  BuildChirpSegmentsV2(0, c, m_clockMHz, m_stepMHz, chirp->IdleFreqMHz, chirp->TopFreqMHz, chirp->StartTimeUS,
                       chirp->UpTimeUS, chirp->DownTimeUS, chirp->StopTimeUS, chirp->StepWidth, chirp->Sawtooth, allOff,
                       allOff, allOff, idleMHz, topMHz);
  bool head = true;
  for (int j = 0; j < 4; ++j) {
    if (!c[j].m_used) continue;
    c[j].SetFlag(eSocContentFlag::FrameHead, 0);
    c[j].SetFlag(eSocContentFlag::ChirpHead, head);
    head = false;
    int off[3];
    for (int k = 0; k < 3; ++k) {
      const bool used = (chirp->TxMask >> k) & 1;
      // With full power a selected transmitter is on in all segments; otherwise its phase mask
      // decides slot by slot, in the same slot order as in V3.
      off[k] = (chirp->LowPowerLevel == 0 ? used : used && ((chirp->TxPhaseMask[k] >> j) & 1)) ? 0 : 1;
    }
    c[j].SetTxFlags(off[0], off[1], off[2]);
    if (chirp->LowPowerLevel != 0) {
      const int rfOff = ((chirp->RfPhaseMask >> j) & 1) ? 0 : 1;
      const int ivOff =
          (((chirp->TxPhaseMask[0] | chirp->TxPhaseMask[1] | chirp->TxPhaseMask[2]) >> j) & 1) ? 0 : 1;
      c[j].SetLowPowerFlags(0, rfOff, 0, ivOff, 0);
    }
  }
  return WriteSet(program, c, 4);
}

int CSocPatGen_Generator_V2::GenerateChirpCalibration(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp) {
  Content c[4] = {Content(m_chipType), Content(m_chipType), Content(m_chipType), Content(m_chipType)};
  // The two holds are 100 us as in V3, and the transmitter arguments are 0, which leaves on those
  // that the chip type has.
  BuildChirpSegmentsV2(0, c, m_clockMHz, m_stepMHz, chirp->IdleFreqMHz, chirp->TopFreqMHz, 100, chirp->UpTimeUS,
                       chirp->DownTimeUS, 100, chirp->StepWidth, chirp->Sawtooth, 0, 0, 0, nullptr, nullptr);
  for (Content& content : c) SetCalibrationMarks(&content, 0);
  return WriteSet(program, c, 4);
}

// ---- V1 -------------------------------------------------------------------------

CSocPatGen_ContentDescriptor_V1::CSocPatGen_ContentDescriptor_V1(int chipType)
    : CSocPatGen_ContentBits(&kLayoutV1, chipType) {}

void CSocPatGen_ContentDescriptor_V1::SetSegment(double clockMHz, double startMHz, double stopMHz, int stepMode,
                                                 int64_t n, int64_t stepWidth, double* realisedStart,
                                                 double* realisedStop) {
  // The frequency unit follows from the clock: at 200 MHz, 24000 MHz is 24000 * 131072 / 200 =
  // 15728640 units, which fits the 28-bit word.
  const double step = clockMHz / 131072.0;
  // A rising ramp rounds its start up, while a falling or flat one cuts it down. Together with the
  // truncated height, this keeps the ramp from going past the requested stop frequency.
  const int64_t raw = startMHz < stopMHz ? RegGen_Ceil(startMHz / step, -kBig, kBig) : RegGen_Trunc(startMHz / step, -kBig, kBig);
  const uint32_t word = static_cast<uint32_t>(raw) & 0x0FFFFFFF;
  const double start = word * step;
  int64_t height = 0;
  // Truncation toward zero may leave the ramp short of its target, so the realised stop is worked
  // out from the height and handed back for the next segment.
  if (n > 1) height = RegGen_Trunc((stopMHz - start) / static_cast<double>(n - 1) / step, INT32_MIN, INT32_MAX);
  const double stop = static_cast<double>(n - 1) * static_cast<double>(height) * step + start;

  if (n < 0 || !IsValueInBitField(static_cast<uint64_t>(n), 32)) m_fits = 0;
  if (stepWidth < 0 || !IsValueInBitField(static_cast<uint64_t>(stepWidth), 32)) m_fits = 0;
  if (height < -(int64_t{1} << 27) || height >= (int64_t{1} << 27)) m_fits = 0;

  Put(96, 28, word);
  Put(64, 32, static_cast<uint64_t>(stepWidth));
  Put(kStepModeStart, 2, static_cast<uint64_t>(stepMode));
  Put(kStepHeightStart, kStepHeightBits, static_cast<uint64_t>(height));
  Put(0, 32, static_cast<uint64_t>(n));
  if (realisedStart) *realisedStart = start;
  if (realisedStop) *realisedStop = stop;
}

void CSocPatGen_ContentDescriptor_V1::SetMarks(int modCal, int cal) {
  Put(128, 1, modCal ? 1 : 0);
  Put(129, 1, cal ? 1 : 0);
  Put(130, 4, 0);
}

void CSocPatGen_ContentDescriptor_V1::SetTag(uint16_t tag) { Put(144, 16, tag); }

void CSocPatGen_ContentDescriptor_V1::SetCommon(int wait) {
  Put(126, 1, wait ? 1 : 0);
  // A two-bit field with the value 1, so bit 124 is set and bit 125 is clear. All V1 segments get
  // it.
  Put(124, 2, 1);
  // Marks and head flags are reset here, and SetFlat and SetRamp both pass through this method.
  // Callers must therefore set them after the segment. The tag bits are not touched.
  SetMarks(0, 0);
  Put(63, 1, 0);
  Put(62, 1, 0);
}

void CSocPatGen_ContentDescriptor_V1::SetFlat(int wait, double clockMHz, double freqMHz, int64_t n, int64_t stepWidth,
                                              double* realisedStart) {
  SetCommon(wait);
  SetSegment(clockMHz, freqMHz, freqMHz, 0, n, stepWidth, realisedStart, nullptr);
}

void CSocPatGen_ContentDescriptor_V1::SetRamp(int wait, double clockMHz, double startMHz, double stopMHz, int stepMode,
                                              int64_t n, int64_t stepWidth, double* realisedStart,
                                              double* realisedStop) {
  SetCommon(wait);
  SetSegment(clockMHz, startMHz, stopMHz, stepMode, n, stepWidth, realisedStart, realisedStop);
}

namespace {

// A flat V1 segment: one step of all its cycles when they fit 28 bits,
// else that many one-cycle steps.
void SetFlatCycles(CSocPatGen_ContentDescriptor_V1* c, int wait, double clockMHz, double freqMHz, double us,
                   double* realisedStart) {
  // 10 us at 200 MHz becomes one step of 2000 cycles. The limit of 268435455 cycles is about 1.34
  // s at that clock.
  const int64_t cycles = Cycles(us, clockMHz);
  if (cycles <= 0x0FFFFFFF)
    c->SetFlat(wait, clockMHz, freqMHz, 1, cycles, realisedStart);
  else
    c->SetFlat(wait, clockMHz, freqMHz, cycles, 1, realisedStart);
}

}  // namespace

int BuildChirpSegmentsV1(int wait, CSocPatGen_ContentDescriptor_V1* const* c, double clockMHz, double idleMHz,
                         double topMHz, double startUS, double upUS, double downUS, double stopUS, int stepWidth,
                         int sawtooth, double* outIdleMHz, double* outTopMHz) {
  int count = 0;
  double idle = idleMHz, top = topMHz;
  // Marks a slot as used by its time alone and counts it. A null slot is not wanted by the caller
  // and is passed over, so the frame head and tail can supply a single content.
  auto use = [&](int k, double us) {
    if (!c[k]) return false;
    c[k]->m_used = us > 1e-16 ? 1 : 0;
    count += c[k]->m_used;
    return c[k]->m_used != 0;
  };
  // Takes over the realised hold frequency, so the up ramp starts from the value that the hold
  // really has.
  if (use(0, startUS)) SetFlatCycles(c[0], wait, clockMHz, idleMHz, startUS, &idle);
  if (use(1, upUS)) {
    double start = 0;
    c[1]->SetRamp(wait, clockMHz, idle, topMHz, FlatOrRamp(topMHz, idle, 3), RampSteps(upUS, clockMHz, stepWidth),
                  stepWidth, &start, &top);
    if (outIdleMHz) *outIdleMHz = start;
    if (outTopMHz) *outTopMHz = top;
  }
  // Runs between the realised ends of the up ramp's range. Unlike V2 and V3, it does not change
  // the idle frequency already reported by the up ramp.
  if (use(2, downUS))
    c[2]->SetRamp(wait, clockMHz, top, idle, top == idle ? 0 : (sawtooth ? 1 : 2), RampSteps(downUS, clockMHz, stepWidth),
                  stepWidth, nullptr, nullptr);
  if (use(3, stopUS)) SetFlatCycles(c[3], wait, clockMHz, idle, stopUS, nullptr);
  return count;
}

CSocPatGen_Generator_V1::CSocPatGen_Generator_V1() = default;

namespace {

using ContentV1 = CSocPatGen_ContentDescriptor_V1;

int WriteSetV1(tagSOCPATGEN_PROGRAM* program, ContentV1* c, const uint16_t* tags) {
  // Tags go by slot, so each segment kind keeps its tag when other slots are unused. Unused
  // contents get one too, but are never written.
  for (int k = 0; k < 4; ++k) c[k].SetTag(tags[k]);
  return WriteSet(program, c, 4);
}

}  // namespace

int CSocPatGen_Generator_V1::GenerateCalibration(double startMHz, double holdUS, double sweepUS, double returnUS,
                                                 double parkUS, int steps, CPtrCtrl* list) {
  if (!list) return 0;
  tagSOCPATGEN_PROGRAM program;
  StartProgram<CSocPatGen_Generator_V1>(&program, list);
  ContentV1 c[4] = {ContentV1(m_chipType), ContentV1(m_chipType), ContentV1(m_chipType), ContentV1(m_chipType)};
  // One sweep step is an eighth of the clock, 25 MHz at 200 MHz. That equals 16384 units of clock
  // / 131072, the same spacing in units as in the other versions.
  const double sweepTop = startMHz + (steps - 1) * m_clockMHz / 8;
  if (holdUS > 1e-16) {
    c[0].SetFlat(0, m_clockMHz, startMHz, 1, Cycles(holdUS, m_clockMHz), nullptr);
    c[0].m_used = 1;
  }
  if (sweepUS > 1e-16) {
    int64_t width = 0;
    if (steps >= 1)
      width = RegGen_Round(static_cast<double>(Cycles(sweepUS, m_clockMHz)) / m_clockMHz / steps, -kBig, kBig) *
              static_cast<int64_t>(m_clockMHz);
    c[1].SetRamp(0, m_clockMHz, startMHz, sweepTop, 0, steps, width, nullptr, nullptr);
    c[1].m_used = 1;
  }
  const bool hasReturn = returnUS > 0;
  if (hasReturn) {
    c[2].SetRamp(0, m_clockMHz, sweepTop, startMHz, 0, Cycles(returnUS, m_clockMHz), 1, nullptr, nullptr);
    c[2].m_used = returnUS > 1e-16 ? 1 : 0;
  }
  // Tags rise by 8 from slot to slot. The last digit pattern separates the programs: these start
  // at 0x8001, chirps at 0x8000 and chirp calibrations at 0x8002.
  const uint16_t tags[3] = {0x8001, 0x8009, 0x8011};
  for (int k = 0; k < (hasReturn ? 3 : 2); ++k) {
    c[k].SetTag(tags[k]);
    c[k].SetMarks(k == 1, 1);
  }
  // Without a return the park moves up into slot 2, so it always follows the swept contents
  // directly.
  const int parkSlot = hasReturn ? 3 : 2;
  ContentV1* park[4] = {&c[parkSlot], nullptr, nullptr, nullptr};
  BuildChirpSegmentsV1(0, park, m_clockMHz, startMHz, startMHz, parkUS, 0, 0, 0, 1, 0, nullptr, nullptr);
  // Tag and marks come after the builder, because building the flat segment clears the marks.
  c[parkSlot].SetTag(0x8019);
  c[parkSlot].SetMarks(0, 1);
  WriteSet(&program, c, 4);

  tagSOCPATGEN_ITEM sweep;
  sweep.ContentFirst = 0;
  // Counts hold and sweep as used, so both times must be positive for the park item to meet the
  // park content.
  sweep.ContentCount = 2 + (hasReturn ? 1 : 0);
  sweep.Next = 1;
  tagSOCPATGEN_ITEM parkItem;
  parkItem.ContentFirst = sweep.ContentCount;
  parkItem.ContentCount = 1;
  parkItem.Next = 1;
  program.items = {sweep, parkItem};
  return FinishProgram<CSocPatGen_Generator_V1>(&program);
}

int CSocPatGen_Generator_V1::Generate(double* idleMHz, double* topMHz, CPtrCtrl* list) {
  if (!list) return 0;
  // V1 has no switch for chirp calibrations; they are always inserted.
  return RunProgram(this, 1, idleMHz, topMHz, list);
}

int CSocPatGen_Generator_V1::GeneratePre(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group) {
  ContentV1 c(m_chipType);
  // Only the hold slot is supplied, and the builder skips the null ones. The same pattern serves
  // the tail.
  ContentV1* set[4] = {&c, nullptr, nullptr, nullptr};
  BuildChirpSegmentsV1(m_chipIndex != 0, set, m_clockMHz, group.PreFreqMHz, group.PreFreqMHz, group.PreTimeUS, 0, 0, 0,
                       1, 0, nullptr, nullptr);
  c.SetTag(0x8020);
  c.SetFlag(eSocContentFlag::FrameHead, 1);
  c.SetFlag(eSocContentFlag::ChirpHead, 0);
  return WriteSet(program, &c, 1);
}

int CSocPatGen_Generator_V1::GenerateNop(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group) {
  ContentV1 c(m_chipType);
  ContentV1* set[4] = {&c, nullptr, nullptr, nullptr};
  BuildChirpSegmentsV1(0, set, m_clockMHz, group.NopFreqMHz, group.NopFreqMHz, group.NopTimeUS, 0, 0, 0, 1, 0, nullptr,
                       nullptr);
  c.SetTag(0x8028);
  return WriteSet(program, &c, 1);
}

int CSocPatGen_Generator_V1::GenerateChirp(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp, double* idleMHz,
                                           double* topMHz) {
  ContentV1 c[4] = {ContentV1(m_chipType), ContentV1(m_chipType), ContentV1(m_chipType), ContentV1(m_chipType)};
  ContentV1* set[4] = {&c[0], &c[1], &c[2], &c[3]};
  BuildChirpSegmentsV1(0, set, m_clockMHz, chirp->IdleFreqMHz, chirp->TopFreqMHz, chirp->StartTimeUS, chirp->UpTimeUS,
                       chirp->DownTimeUS, chirp->StopTimeUS, chirp->StepWidth, chirp->Sawtooth, idleMHz, topMHz);
  for (ContentV1& content : c) {
    if (!content.m_used) continue;
    // Only the first segment in use carries the chirp head. The builder has cleared the flag in
    // each used segment, so the others need no write.
    content.SetFlag(eSocContentFlag::ChirpHead, 1);
    break;
  }
  static const uint16_t kTags[4] = {0x8000, 0x8008, 0x8010, 0x8018};
  return WriteSetV1(program, c, kTags);
}

int CSocPatGen_Generator_V1::GenerateChirpCalibration(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp) {
  ContentV1 c[4] = {ContentV1(m_chipType), ContentV1(m_chipType), ContentV1(m_chipType), ContentV1(m_chipType)};
  ContentV1* set[4] = {&c[0], &c[1], &c[2], &c[3]};
  // The holds around the calibrated ramps last 30 us in V1, against 100 us in the later versions.
  BuildChirpSegmentsV1(0, set, m_clockMHz, chirp->IdleFreqMHz, chirp->TopFreqMHz, 30, chirp->UpTimeUS,
                       chirp->DownTimeUS, 30, chirp->StepWidth, chirp->Sawtooth, nullptr, nullptr);
  for (ContentV1& content : c) content.SetMarks(0, 1);
  static const uint16_t kTags[4] = {0x8002, 0x800A, 0x8012, 0x801A};
  return WriteSetV1(program, c, kTags);
}
