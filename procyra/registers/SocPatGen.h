// Chirp sequencer programs of the system-on-chip radar chips.
//
// The sequencer walks a table of items (0..31); each item plays a run of
// consecutive contents (0..63) a number of times and names the item played
// next. A content holds the synthesiser for a number of steps of a number
// of clock cycles each, stepping the frequency word, and switches the power
// domains and transmitters. A program is loaded through the data registers
// 0x6000F110..0x6000F120 and the command register 0x6000F104: contents as
// five words and the command (0x0101 << 16 | number), items as one word and
// the command (0x1001 << 16 | number), each command followed by a write of
// 0. All content writes of a program come before its item writes.
//
// Two layouts exist: V2 (Quartz B, Onyx V) and V3 (Quartz C). The chip
// generators fill groups of chirps (tagSOCPATGEN_GROUP) into a generator
// and call Generate, which appends the register writes to a list.
//
// Capacity: a program that does not fit the sequencer is never written
// wrapped: contents numbered past 63 and items numbered past 31 are not
// written, nor any item whose fields do not fit their bits or whose
// contents lie past content 63. Such a program logs one line at level 3
// and Generate reports 0.
//
// Threads: generators are plain objects used by one thread for one call;
// they keep no state between calls except their groups.
#pragma once

#include "commora/PtrCtrl.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int SOCPATGEN_MAX_GROUPS = 32;
constexpr int SOCPATGEN_MAX_CHIRPS = 32;
constexpr int SOCPATGEN_MAX_ITEMS = 32;
constexpr int SOCPATGEN_MAX_CONTENTS = 64;
constexpr int SOCPATGEN_CHANNEL_SLOTS = 16;

constexpr uint32_t SOCPATGEN_REG_DATA0 = 0x6000F110;
constexpr uint32_t SOCPATGEN_REG_COMMAND = 0x6000F104;
constexpr uint32_t SOCPATGEN_CMD_CONTENT = 0x01010000;
constexpr uint32_t SOCPATGEN_CMD_ITEM = 0x10010000;
constexpr uint32_t SOCPATGEN_CMD_CONTENT_NEXT = 0x02010000;  // further chunk of a V1 content
constexpr int SOCPATGEN_V1_MAX_CONTENTS = 32;

// One chirp: frequencies in MHz, times in microseconds. Chirp phases: 0
// start, 1 up ramp, 2 down ramp, 3 stop.
struct tagSOCPATGEN_CHIRP {
  double CalibrationSpanUS = 0;  // written by the V3 chirp calibration, read by nothing
  double IdleFreqMHz = 0;
  double TopFreqMHz = 0;
  double StartTimeUS = 0;
  double UpTimeUS = 0;
  double DownTimeUS = 0;
  double StopTimeUS = 0;
  int StepWidth = 0;       // clock cycles per ramp step
  int Sawtooth = 0;        // nonzero: the down ramp uses step mode 1, else 2
  int LowPowerLevel = 0;   // nonzero: transmitters, RF and IV filter switched per phase
  int TxMask = 0;          // bit k: transmitter k used by this chirp
  int TxAntiPhase[SOCPATGEN_CHANNEL_SLOTS] = {};
  int TxGainIndex[SOCPATGEN_CHANNEL_SLOTS] = {};     // rows of the chip's TX gain table
  uint8_t TxPhaseMask[SOCPATGEN_CHANNEL_SLOTS] = {};  // entry k, bit j: TX k may be on in phase j
  uint8_t RfPhaseMask = 0;                            // bit j: RF on in phase j
};

// One frame section: a frame head, a chirp loop played Repeat times, a tail.
struct tagSOCPATGEN_GROUP {
  tagSOCPATGEN_CHIRP Chirps[SOCPATGEN_MAX_CHIRPS];
  int ChirpCount = 0;    // 0..32
  uint32_t Repeat = 0;   // plays of the chirp loop
  double PreFreqMHz = 0;
  double NopFreqMHz = 0;
  double PreTimeUS = 0;
  double NopTimeUS = 0;
  int LowPowerLevel = 0;
  int TxFlags = 0;       // bit k: transmitter k on during head and tail
};

// 1 when a and b describe the same chirp (frequencies and times within
// 1e-16, equal step width and sawtooth flag) or are the same record; 0
// when either is null.
int IsSameChirp(const tagSOCPATGEN_CHIRP* a, const tagSOCPATGEN_CHIRP* b);

// Writes min(byteCount / 4, 5) little-endian words of bytes to the data
// registers, then the load command for an item or a content and a 0.
void WriteDescriptorWords(int isItem, int number, const uint8_t* bytes, int byteCount, CPtrCtrl* list);
// V1 loading: chunks of at most four words to 0x6000F110.., each followed
// by its command (item 0x1001, first content chunk 0x0101, further content
// chunk 0x0201, with the number) and a 0.
void WriteDescriptorChunks(int isItem, int number, const uint8_t* bytes, int byteCount, CPtrCtrl* list);

// The bit image of one content (20 bytes) with the layout of its version.
// Flags use the sequencer's sense: power and TX flags are 1 = off.
enum class eSocContentFlag {
  Wait, ChirpHead, FrameHead, ModCal, Cal, PowerSyn, PowerRf, PowerAna, PowerIvFilter, PowerAdc, PowerZero,
  PmuI, Tx0, Tx1, Tx2, Wait2,
};

struct tagSOCPATGEN_CONTENT_LAYOUT;

class CSocPatGen_ContentBits {
public:
  explicit CSocPatGen_ContentBits(const tagSOCPATGEN_CONTENT_LAYOUT* layout, int chipType);
  virtual ~CSocPatGen_ContentBits() = default;

  // Sets a segment: start word = round(startMHz / step), n steps (0 taken
  // as 1) of stepWidth cycles, step height rounded so that the last step
  // lands nearest stopMHz. Out values (may be null): realised start and stop.
  void SetSegment(double step, double startMHz, double stopMHz, int stepMode, int64_t n, int64_t stepWidth,
                  double* realisedStart, double* realisedStop);
  // Writes P_Syn, RfEn, Ana, IvFlt, Adc (1 = off) and the always-0 bit.
  void SetLowPowerFlags(int synOff, int rfOff, int anaOff, int ivFltOff, int adcOff);
  void SetFlag(eSocContentFlag flag, int on);
  int GetFlag(eSocContentFlag flag) const;
  // V3 only: gain code (0..63) and anti-phase bit of transmitter 0 or 1.
  void SetTxGain(int tx, int gainIndex, int antiPhase);

  uint64_t Field(int start, int count) const;
  uint32_t Word(int k) const;
  const uint8_t* Bytes() const { return m_bits; }

  int m_chipType;
  int m_used = 0;   // 1 once the content holds a segment; only used contents are written
  int m_fits = 1;   // 0 when a value did not fit its field: the content is not written

protected:
  void Put(int start, int count, uint64_t value);
  const tagSOCPATGEN_CONTENT_LAYOUT* m_layout;
  uint8_t m_bits[20] = {};
};

class CSocPatGen_ContentDescriptor_V3 : public CSocPatGen_ContentBits {
public:
  explicit CSocPatGen_ContentDescriptor_V3(int chipType = 0);
};

class CSocPatGen_ContentDescriptor_V2 : public CSocPatGen_ContentBits {
public:
  explicit CSocPatGen_ContentDescriptor_V2(int chipType = 0);
  // Returns 0 and leaves the content alone when n or stepWidth is below 1;
  // otherwise marks it used, writes the wait and TX flags, clears the head
  // flags, sets the segment and returns 1.
  int Set(int wait, double step, double startMHz, double stopMHz, int stepMode, int64_t n, int64_t stepWidth,
          int tx0Off, int tx1Off, int tx2Off, double* realisedStart, double* realisedStop);
  // Onyx V: the three flags as given; Quartz B: the first two, Tx2 off;
  // other chips: all off.
  void SetTxFlags(int tx0Off, int tx1Off, int tx2Off);
};

// V1 content: 32-bit step count and width, 28-bit start word above the
// width, two wait-mode bits (always 1), calibration marks and a 16-bit
// segment tag in bits 144-159; no power or transmitter flags.
class CSocPatGen_ContentDescriptor_V1 : public CSocPatGen_ContentBits {
public:
  explicit CSocPatGen_ContentDescriptor_V1(int chipType = 0);
  // step = clock x 2^-17 MHz. The start word rounds up on a rising segment
  // and truncates otherwise (28 bits); the step height truncates toward
  // zero, so a ramp never passes its stop frequency.
  void SetSegment(double clockMHz, double startMHz, double stopMHz, int stepMode, int64_t n, int64_t stepWidth,
                  double* realisedStart, double* realisedStop);
  void SetFlat(int wait, double clockMHz, double freqMHz, int64_t n, int64_t stepWidth, double* realisedStart);
  void SetRamp(int wait, double clockMHz, double startMHz, double stopMHz, int stepMode, int64_t n, int64_t stepWidth,
               double* realisedStart, double* realisedStop);
  void SetMarks(int modCal, int cal);
  void SetTag(uint16_t tag);
  uint16_t Tag() const { return static_cast<uint16_t>(Field(144, 16)); }

private:
  void SetCommon(int wait);
};

// One item (one 32-bit word). The fields are kept as numbers and checked
// against their bits when the item is encoded.
struct tagSOCPATGEN_ITEM {
  int64_t Repeat = 1;
  int64_t Next = 0;
  int64_t ContentFirst = 0;
  int64_t ContentCount = 0;
};

// Item layouts: V2 next 0-4, content_count 5-9, content_first 10-15, rpt
// 16-31; V3 rpt 0-14, next 15-19, content_first 20-25, content_count 26-31.
// Encoding returns 0 (word left 0) when a field does not fit or the
// contents reach past content 63.
int SocPatGen_EncodeItemV2(const tagSOCPATGEN_ITEM& item, uint32_t* word);
int SocPatGen_EncodeItemV3(const tagSOCPATGEN_ITEM& item, uint32_t* word);
// V1: next 0-4, content_count 5-9, content_first 10-14, rpt 16-31; contents 0..31.
int SocPatGen_EncodeItemV1(const tagSOCPATGEN_ITEM& item, uint32_t* word);

// Bookkeeping of one program being written: numbers, items and what had
// to be left out.
struct tagSOCPATGEN_PROGRAM {
  CPtrCtrl* list = nullptr;
  int maxContents = SOCPATGEN_MAX_CONTENTS;  // contents the sequencer holds
  int chunked = 0;                           // 1: contents load in 16-byte chunks (V1)
  int contentNumber = 0;                 // next content number
  std::vector<tagSOCPATGEN_ITEM> items;  // in creation order
  const tagSOCPATGEN_CHIRP* lastCalibrated = nullptr;
  int contentsRefused = 0;
  int itemsRefused = 0;
};

class CSocPatGen_Generator_V3 {
public:
  CSocPatGen_Generator_V3();
  virtual ~CSocPatGen_Generator_V3() = default;

  // Appends the modulation-calibration program (hold, stepped sweep of N
  // steps of 16384 word units, return, park). Returns 1, 0 when cut.
  int GenerateCalibration(double startMHz, double holdUS, double sweepUS, double returnUS, double parkUS, int steps,
                          CPtrCtrl* list);
  // Appends the program of the groups; idle and top (MHz, may be null)
  // receive the realised idle and top of group 0's first chirp when one of
  // its ramps was built. Returns 1, 0 when the program was cut.
  int Generate(int insertChirpCalibration, double* idleMHz, double* topMHz, CPtrCtrl* list);

  int m_chipIndex = 0;
  int m_chipType = 0;
  double m_clockMHz = 100.0;
  double m_stepMHz = 100.0 / 131072.0;
  tagSOCPATGEN_GROUP m_groups[SOCPATGEN_MAX_GROUPS];
  int m_groupCount = 0;

  // Used by the program walk shared with V2.
  using Content = CSocPatGen_ContentDescriptor_V3;
  int GeneratePre(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group);
  int GenerateNop(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group);
  int GenerateChirp(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp, double* idleMHz, double* topMHz);
  int GenerateChirpCalibration(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp);
  static int EncodeItem(const tagSOCPATGEN_ITEM& item, uint32_t* word) { return SocPatGen_EncodeItemV3(item, word); }
  static constexpr int kMaxContents = SOCPATGEN_MAX_CONTENTS;
  static constexpr int kChunked = 0;
  static const char* Name() { return "CSocPatGen_Generator_V3"; }
};

class CSocPatGen_Generator_V2 {
public:
  CSocPatGen_Generator_V2();
  virtual ~CSocPatGen_Generator_V2() = default;

  int GenerateCalibration(double startMHz, double holdUS, double sweepUS, double returnUS, double parkUS, int steps,
                          CPtrCtrl* list);
  int Generate(int insertChirpCalibration, double* idleMHz, double* topMHz, CPtrCtrl* list);

  int m_chipIndex = 0;
  int m_chipType = 0;
  double m_clockMHz = 100.0;
  double m_stepMHz = 100.0 / 131072.0;
  tagSOCPATGEN_GROUP m_groups[SOCPATGEN_MAX_GROUPS];
  int m_groupCount = 0;

  using Content = CSocPatGen_ContentDescriptor_V2;
  int GeneratePre(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group);
  int GenerateNop(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group);
  int GenerateChirp(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp, double* idleMHz, double* topMHz);
  int GenerateChirpCalibration(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp);
  static int EncodeItem(const tagSOCPATGEN_ITEM& item, uint32_t* word) { return SocPatGen_EncodeItemV2(item, word); }
  static constexpr int kMaxContents = SOCPATGEN_MAX_CONTENTS;
  static constexpr int kChunked = 0;
  static const char* Name() { return "CSocPatGen_Generator_V2"; }
};

// Generator V1 (Quartz A, Onyx IV): 32 contents, chunked loading, always a
// chirp calibration before a chirp that differs from the last calibrated
// one; the step is clock x 2^-17 MHz.
class CSocPatGen_Generator_V1 {
public:
  CSocPatGen_Generator_V1();
  virtual ~CSocPatGen_Generator_V1() = default;

  int GenerateCalibration(double startMHz, double holdUS, double sweepUS, double returnUS, double parkUS, int steps,
                          CPtrCtrl* list);
  // idle and top (MHz, may be null): realised start and stop of the up ramp
  // of group 0's first chirp, when it is built. Returns 1, 0 when cut.
  int Generate(double* idleMHz, double* topMHz, CPtrCtrl* list);

  int m_chipIndex = 0;
  int m_chipType = 0;
  double m_clockMHz = 100.0;
  tagSOCPATGEN_GROUP m_groups[SOCPATGEN_MAX_GROUPS];
  int m_groupCount = 0;

  using Content = CSocPatGen_ContentDescriptor_V1;
  int GeneratePre(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group);
  int GenerateNop(tagSOCPATGEN_PROGRAM* program, const tagSOCPATGEN_GROUP& group);
  int GenerateChirp(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp, double* idleMHz, double* topMHz);
  int GenerateChirpCalibration(tagSOCPATGEN_PROGRAM* program, tagSOCPATGEN_CHIRP* chirp);
  static int EncodeItem(const tagSOCPATGEN_ITEM& item, uint32_t* word) { return SocPatGen_EncodeItemV1(item, word); }
  static constexpr int kMaxContents = SOCPATGEN_V1_MAX_CONTENTS;
  static constexpr int kChunked = 1;
  static const char* Name() { return "CSocPatGen_Generator_V1"; }
};

// The contents of one chirp (V1); absent (null) contents are skipped, a
// segment whose time is not above 1e-16 leaves its content unused.
int BuildChirpSegmentsV1(int wait, CSocPatGen_ContentDescriptor_V1* const* contents, double clockMHz, double idleMHz,
                         double topMHz, double startUS, double upUS, double downUS, double stopUS, int stepWidth,
                         int sawtooth, double* outIdleMHz, double* outTopMHz);

// The contents of one chirp (V3): start, up ramp, down ramp, stop; a
// segment of no cycles is not set. Returns the number set.
int BuildChirpSegments(CSocPatGen_ContentDescriptor_V3* contents, double clockMHz, double step, double idleMHz,
                       double topMHz, double startUS, double upUS, double downUS, double stopUS, int stepWidth,
                       int sawtooth, double* outIdleMHz, double* outTopMHz);
// The same for V2, every content set with the given wait and TX flags.
int BuildChirpSegmentsV2(int wait, CSocPatGen_ContentDescriptor_V2* contents, double clockMHz, double step,
                         double idleMHz, double topMHz, double startUS, double upUS, double downUS, double stopUS,
                         int stepWidth, int sawtooth, int tx0Off, int tx1Off, int tx2Off, double* outIdleMHz,
                         double* outTopMHz);

// Writes the used contents of a set of four with consecutive numbers from
// program->contentNumber, which advances past them. Contents numbered past
// 63 or with a value too wide for its field are counted as refused.
// Returns the number of used contents.
int WriteContents(tagSOCPATGEN_PROGRAM* program, CSocPatGen_ContentBits* const* contents, int count);
