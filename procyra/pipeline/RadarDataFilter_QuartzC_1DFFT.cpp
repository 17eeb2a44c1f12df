#include "procyra/pipeline/RadarDataFilter_QuartzC_1DFFT.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <utility>

CRadarDataFilter_QuartzC_1DFFT::CRadarDataFilter_QuartzC_1DFFT() = default;

CRadarDataFilter_QuartzC_1DFFT::~CRadarDataFilter_QuartzC_1DFFT() = default;

void CRadarDataFilter_QuartzC_1DFFT::ReleaseRunState() {
  m_frameCount.clear();
  std::vector<unsigned char>().swap(m_heldSecond);
  CRadarQuartzChirpDataFilter::ReleaseRunState();
}

bool CRadarDataFilter_QuartzC_1DFFT::StartRun(const tagRADARPARAMETER& p) {
  if (!ReadChipLayout(p)) return false;
  tagRADAR_WAVE_INFO widest;
  p.MULTI_WAVE_INFO.GetMaxSamplesWaveInfo(&widest);
  if (widest.ChirpsPerFrame < 1) return RefuseRunConfig("ChirpsPerFrame", widest.ChirpsPerFrame);
  if (widest.SamplesPerChirp < 1) return RefuseRunConfig("SamplesPerChirp", widest.SamplesPerChirp);
  if (!AllocateFrames(widest.ChirpsPerFrame, widest.SamplesPerChirp)) return false;
  if (!ReadWaveLayout(p, 15)) return false;
  m_chirpsMax = widest.ChirpsPerFrame;
  m_samplesMax = widest.SamplesPerChirp;
  m_maxLength = (m_rawKind ? 2 : 4) * m_samplesMax + 8;
  m_frameCount.assign(static_cast<size_t>(m_rxTotal), kNoFrame);
  // One tail byte holds the frame counter and the channel: a packet of a
  // channel the frame does not wait for, damaged there, reads as the one
  // packet of a frame of another counter. (A frame of more packets shows
  // its own order.)
  HoldsForNextPacket(m_requiredParts == 1 && widest.ChirpsPerFrame == 1 && (m_waveCount == 1 || m_mode == 2));
  m_newestFrame = -1;
  m_newestCounter = -1;
  m_firstPackets = 0;
  m_inOrder = true;
  m_shift = kShiftNone;
  m_fromSecond = false;
  m_secondTried = false;
  m_split.to = -1;
  m_unshifted = {};
  m_undone = {};
  m_aheadChannelCounter = -1;
  m_heldSecond.assign(static_cast<size_t>(m_maxLength), 0);
  m_heldCount = 0;
  // One packet of the widest wave.
  if (const char* field = RadarSeparator_SetupQuartzC(m_separator, p, m_chipCount, 4 * m_samplesMax + 8))
    return RefuseRunConfig(field, 0);
  return true;
}

void CRadarDataFilter_QuartzC_1DFFT::ParseChirpPacket(int, CBaseBuffer* cache, int* consumed, int* more) {
  const int selected = RadarParameter_GetSelectWaveIndex(GetParameterRecord());
  SelectWave(selected);
  const int Lmax = m_maxLength;
  ScanChirpPackets(cache, Lmax, consumed, more, [&](const unsigned char* packet, bool* end) {
    const uint32_t header = RadarPacket_Be24(packet + 1);
    if (!AcceptsPacketKind(static_cast<int>(header >> 22))) return 1;
    const int words = static_cast<int>(header & 0xFFF) + 1;
    const int count = m_rawKind ? 2 * words : words;
    const int L = (m_rawKind ? 2 : 4) * count + 8;
    if (L > Lmax) {
      if (AllowLog(kGroupCount)) DbgOutputA(4, "sample count invalid, actual %d > %d\r\n", count, m_samplesMax);
      return 1;
    }
    if (packet[L - 1] != RADAR_PACKET_TAIL) {
      if (AllowLog(kGroupFraming)) DbgOutputA(4, "tailer tag invalid\r\n");
      return 1;
    }
    // A count no wave has is no packet of the board's (the bytes of a
    // broken one): its counter would number the frames.
    if (!SomeWaveHas(count)) {
      if (AllowLog(kGroupCount))
        DbgOutputA(4, "sample count invalid, actual %d, expect %d\r\n", count, m_waves[0].samples);
      return 1;
    }
    *end = TakePacket(packet, count, selected);
    return L;
  });
}

bool CRadarDataFilter_QuartzC_1DFFT::SomeWaveHas(int samples) const {
  for (int w = 0; w < m_waveCount; ++w)
    if (m_waves[w].samples == samples) return true;
  return false;
}

bool CRadarDataFilter_QuartzC_1DFFT::Follows(const Seen& a, const Seen& b) {
  // Another packet of the same frame (a channel's chirps in rising order,
  // or one sent twice), or a later frame's first chirp (frames between
  // lost).
  if (b.counter == a.counter) return b.rx != a.rx || b.chirp > a.chirp || b.print == a.print;
  return RadarMark_IsNewer(b.counter, a.counter, kFrameCounterRange) && b.chirp == 0;
}

int CRadarDataFilter_QuartzC_1DFFT::Ahead(int from, int to) {
  const int ahead = ((to - from) % kFrameCounterRange + kFrameCounterRange) % kFrameCounterRange;
  return 2 * ahead >= kFrameCounterRange ? ahead - kFrameCounterRange : ahead;
}

bool CRadarDataFilter_QuartzC_1DFFT::FollowsClosely(const Seen& a, const Seen& b) {
  const int ahead = Ahead(a.counter, b.counter);
  return Follows(a, b) && (ahead == 0 || (ahead == 1 && StartsFrame(a, b)));
}

bool CRadarDataFilter_QuartzC_1DFFT::Numbers(int counter, int64_t frame, int otherCounter, int64_t otherFrame) {
  const int64_t apart = otherFrame - frame - Ahead(counter, otherCounter);
  return apart % kFrameCounterRange == 0;
}

bool CRadarDataFilter_QuartzC_1DFFT::SplitsFrame(const Seen& a, const Seen& b) const {
  return m_mode >= 2 && b.rx == a.rx && b.chirp > 0 && b.chirp == a.chirp + 1 && Ahead(a.counter, b.counter) == 1;
}

int64_t CRadarDataFilter_QuartzC_1DFFT::FrameNumber(int fc, int chirp, int rx, uint32_t print) {
  const Seen now{fc, chirp, rx, print};
  if (m_newestCounter < 0) {
    m_newestCounter = fc;
    m_firstPackets = 1;
    m_first[0] = now;
    m_last = now;
    return m_newestFrame = 0;
  }
  if (m_fromSecond) {
    m_fromSecond = false;
    // The packet after them reads a counter between the first's and the
    // newest one: the first was whole, the two after it read later counters.
    if (Ahead(m_newestCounter, fc) < 0 && Ahead(m_first[0].counter, fc) > 0) {
      m_newestCounter = m_first[0].counter;
      m_newestFrame = 0;
    }
  }
  if (m_firstPackets < 3) {
    m_first[m_firstPackets++] = now;
    // The second packet that does not fit the first has no number until
    // the third shows which of them is damaged.
    if (m_firstPackets == 2 && !Follows(m_first[0], now)) {
      m_inOrder = false;
      m_last = now;
      return kNoFrame;
    }
    // The stream's first packet numbers the frames: where it does not fit
    // the second while the second fits the third, and the third follows
    // the second more closely than the first (fewer frames lost between),
    // its counter was damaged, and the second numbers them (as the first's
    // frame, or the next). Where the first two share a counter (a second
    // chirp 0 of one channel) and frames have one chirp, the first one's
    // counter was damaged where the third is the next frame's and no other
    // channel is waited for; else the second was (a repeat, another
    // channel's, or it took the frame between); with more chirps a frame,
    // the second's chirp index.
    const Seen& a = m_first[0];
    const Seen& b = m_first[1];
    const int closer = m_firstPackets == 3 ? Ahead(a.counter, fc) - Ahead(b.counter, fc) : 0;
    const bool shared = closer == 0 && m_chirpsMax == 1 && m_enabledRx == 1 && Ahead(b.counter, fc) == 1;
    if (m_firstPackets == 3 && !Follows(a, b) && Follows(b, now) && (!Follows(a, now) || closer > 0 || shared)) {
      m_newestCounter = b.counter;
      m_newestFrame = StartsFrame(a, b) ? 1 : 0;
      m_secondFrame = m_newestFrame;
      std::fill(m_frameCount.begin(), m_frameCount.end(), kNoFrame);
      if (a.chirp == 0) m_frameCount[static_cast<size_t>(a.rx)] = 0;
      if (b.chirp == 0) m_frameCount[static_cast<size_t>(b.rx)] = m_newestFrame;
      m_inOrder = false;
      m_fromSecond = true;
      m_secondTried = true;
    } else if (m_firstPackets == 3 && a.chirp == 0 && b.chirp == 0 && b.rx != a.rx && Ahead(a.counter, b.counter) < 0 &&
               now.rx == a.rx && (now.counter == a.counter || (Ahead(a.counter, now.counter) == 1 && now.chirp == 0))) {
      // Two channels' first chirps read counters apart (by any number: a
      // burst may read any later frame's), and the first's channel goes on
      // (within its frame, or to the next): its packets may read that much
      // later than sent (or the second's earlier) until one of the
      // channels changes.
      m_aheadChannelCounter = fc;
    }
  }
  // The first channel reads a counter back, or begins a frame again under
  // its counter, while the frames are still undecided: its first packets
  // read later than sent (a burst), and the frames count from the second
  // packet's. What it took under those counters is in doubt.
  if (m_aheadChannelCounter >= 0 && rx == m_first[0].rx && m_firstPackets == 3) {
    const int back = Ahead(m_aheadChannelCounter, fc);
    const int apart = -Ahead(m_first[0].counter, m_first[1].counter);
    const bool again = back == 0 && chirp == 0 && m_last.rx != rx;
    if (((back < 0 && back >= -apart) || again) && GetFrameCounter() == 0 && m_newestFrame < kBurstFrames + apart) {
      for (int c = m_first[0].counter;; c = (c + 1) % kFrameCounterRange) {
        RestartInDoubt(rx, c);
        if (c == m_aheadChannelCounter) break;
      }
      for (int64_t& frames : m_frameCount)
        if (frames != kNoFrame) frames += apart;
      m_newestFrame += apart;
      m_aheadChannelCounter = -1;
    } else if (back > 1 || back < -apart || GetFrameCounter() != 0) {
      m_aheadChannelCounter = -1;
    } else {
      m_aheadChannelCounter = fc;
    }
  }
  // Nothing lost between the packet before and this one: of its frame, or
  // the next frame's first, which begins on the channel the stream's first
  // frame began on.
  const bool closely = FollowsClosely(m_last, now) && (fc == m_last.counter || rx == m_first[0].rx);
  // Counted from the first packet, a packet that follows the one before
  // closely numbers a frame before the stream's first, and counted from
  // the second (a frame's first chirp), it goes on from there: the first
  // packets read a later counter alike. Where no frame has gone out yet,
  // the frames count from the second.
  const Seen& second = m_first[1];
  if (!m_secondTried && m_firstPackets == 3 && closely && second.chirp == 0 && GetFrameCounter() == 0 &&
      m_newestFrame + Ahead(m_newestCounter, fc) < 0 && Ahead(second.counter, fc) >= 0) {
    m_secondTried = true;
    const int64_t delta = Ahead(second.counter, fc) - (m_newestFrame + Ahead(m_newestCounter, fc));
    for (int64_t& frames : m_frameCount)
      if (frames != kNoFrame) frames += delta;
    m_newestCounter = second.counter;
    m_newestFrame = 0;
  }
  if (m_undone.counter >= 0 && m_shift == kShiftNone) {
    // After the counter from before came back, a packet that goes back to
    // the counters the stream went back to, where it stands in the board's
    // order (of the newest frame, or the next one's first): the packets
    // that came back were the damaged ones (a burst of one channel's), and
    // the frames count as the stream went back after all. The next frame
    // begun under the counters from before confirms them.
    const bool next = rx == m_first[0].rx && StartsFrame(m_last, now);
    const bool sameFrame = !next && (now.rx == m_last.rx ? now.chirp == m_last.chirp + 1
                                                        : now.chirp == m_last.chirp || now.chirp == 0);
    const int64_t frame = m_newestFrame + (next ? 1 : 0);
    if ((next || sameFrame) && Ahead(m_newestCounter, fc) < 0 && Numbers(m_undone.counter, m_undone.frame, fc, frame)) {
      m_newestCounter = fc;
      m_newestFrame = frame;
      m_undone.counter = -1;
      m_last = now;
      return frame;
    }
    if (next || !sameFrame) m_undone.counter = -1;
  }
  const bool shifted = m_shift != kShiftNone;
  if (shifted) {
    // The packets after a counter that went back go on from it until the
    // next frame begins. The next one that does not, or one that goes on
    // from the counter before (within the frame, or beginning the next)
    // but not from this one, shows the packets that read the earlier
    // counter damaged, not the ones before them.
    const bool starts = chirp == 0 && rx == m_first[0].rx;
    const auto goesOnFrom = [&](int counter) { return starts ? Ahead(counter, fc) == 1 : fc == counter; };
    const bool fromShifted = goesOnFrom(m_newestCounter);
    // A third channel reads the counter it went back to as well: the
    // stream's first packets read a later counter, not these.
    const bool confirmed = rx != m_unshifted.rx && rx != m_first[0].rx && fc == m_newestCounter;
    bool undo = goesOnFrom(m_unshifted.counter) && !fromShifted && !confirmed;
    if (m_shift == kShiftPending) undo = !closely;
    // The next frame began with the counter from before, and the packet
    // after it reads the one after that: the frame's first was damaged
    // too, and read alike with the ones before it.
    if (m_shift == kShiftBegun) undo = !closely && Ahead(m_last.counter, fc) == 1;
    if (undo) {
      m_undone = {m_newestCounter, m_newestFrame};
      m_newestCounter = m_unshifted.counter;
      m_newestFrame = m_unshifted.frame;
      m_inOrder = false;
      m_shift = kShiftNone;
    } else if (m_shift == kShiftBegun || !fromShifted || confirmed) {
      m_shift = kShiftNone;
    } else if (starts) {
      m_shift = fc == m_unshifted.counter ? kShiftBegun : kShiftNone;
    } else {
      m_shift = kShiftStanding;
    }
  }
  // A channel's next chirp read the next counter: the chirps before it or
  // the ones from it on read a damaged one, and the next frame's first
  // chirp shows which. Until then the frame keeps its number. (Only where
  // the counters from it on would number the frames as from the stream's
  // first packet, or as before a counter went back: elsewhere a frame's
  // worth of packets lost between gives the same bytes, and the frames
  // count on from the next counter.)
  if (m_split.to >= 0) {
    if (rx == m_first[0].rx && StartsFrame(m_last, now)) {
      if (Ahead(m_split.to, fc) == 1) {
        m_newestCounter = m_split.to;
        m_newestFrame = m_split.frame;
      }
      m_split.to = -1;
    } else if (fc == m_split.to) {
      m_last = now;
      return m_split.frame;
    }
  } else if (!shifted && m_last.counter == m_newestCounter && SplitsFrame(m_last, now) &&
             (Numbers(m_first[0].counter, 0, fc, m_newestFrame) ||
              (m_unshifted.counter >= 0 && Numbers(m_unshifted.counter, m_unshifted.frame, fc, m_newestFrame)))) {
    m_split.to = fc;
    m_split.frame = m_newestFrame;
    m_last = now;
    return m_newestFrame;
  }
  int ahead = Ahead(m_newestCounter, fc);
  if (m_inOrder && !closely) {
    m_inOrder = false;
    // The counter went back where the packet goes on in the board's order
    // from the stream's first, a chirp 0 (the same frame's, or the next
    // one's first): those first packets read a later frame's counter alike
    // (damaged in a burst), and the frames are counted on in the order the
    // packets came. The packets after it confirm it. (A stream that begins
    // mid-frame may begin with the end of a frame sent again.)
    //
    // Of the same frame with nothing lost between: the channel's next
    // chirp, or another channel's (chirp by chirp, or channel by channel).
    const bool sameFrame = now.rx == m_last.rx ? now.chirp == m_last.chirp + 1
                                               : now.chirp == m_last.chirp || now.chirp == 0;
    const bool nextFrame = StartsFrame(m_last, now) && rx == m_first[0].rx;
    if (m_mode >= 2 && m_first[0].chirp == 0 && Ahead(m_last.counter, fc) < 0 &&
        m_newestFrame < kBurstFrames && now.print != m_last.print && (nextFrame || sameFrame)) {
      m_unshifted = {m_newestCounter, m_newestFrame, rx};
      m_shift = kShiftPending;
      m_inOrder = true;
      m_newestCounter = fc;
      if (nextFrame) ++m_newestFrame;
      ahead = 0;
    }
  }
  m_last = now;
  const int64_t number = m_newestFrame + ahead;
  if (ahead > 0) {
    m_newestFrame = number;
    m_newestCounter = fc;
  }
  return number;
}

CRadarDataFilter_QuartzC_1DFFT::Fields CRadarDataFilter_QuartzC_1DFFT::ReadFields(const unsigned char* packet,
                                                                                 int count) const {
  Fields f;
  f.count = count;
  f.length = (m_rawKind ? 2 : 4) * count + 8;
  f.tail = packet[f.length - 2];
  const int chip = std::min(f.tail & 3, m_chipCount - 1);
  f.rx = ((f.tail >> 2) & 3) + chip * m_rxPerChip;
  f.fc = f.tail >> 4;
  f.chirp = static_cast<int>((RadarPacket_Be24(packet + 1) >> 12) & 0x3FF);
  return f;
}

bool CRadarDataFilter_QuartzC_1DFFT::TakePacket(const unsigned char* packet, int count, int selectedWave) {
  const Fields f = ReadFields(packet, count);
  if (!CheckRxIndex(f.rx)) return true;
  SaveChannelPacket(f.rx, packet, f.length);
  PacketTaken(f.fc, f.rx);
  if (!IsRequiredAnywhere(MappedRx(f.rx)) && ParsingOneLane()) OtherChannelsPacket();
  SeenCounter(f.fc, f.rx);

  // A chirp index beyond the frame was damaged: the packet tells nothing.
  if (f.chirp >= m_chirpsMax) return true;
  // Frames are numbered from the stream's first counter, whichever packet
  // carries it: a first frame that lost its chirp 0 is still frame 0.
  const uint32_t print = uint32_t{RadarPacket_Be16(packet + f.length - 4)} << 8 | f.tail;
  const int64_t number = FrameNumber(f.fc, f.chirp, f.rx, print);
  // Waves and rows that go by the frame cannot place it yet.
  if (number == kNoFrame && m_mode >= 2) {
    std::copy(packet, packet + f.length, m_heldSecond.begin());
    m_heldCount = count;
    return true;
  }
  if (m_heldCount > 0) SettleHeldSecond(selectedWave);
  return PlacePacket(packet, f, selectedWave, number);
}

void CRadarDataFilter_QuartzC_1DFFT::SettleHeldSecond(int selectedWave) {
  const int held = std::exchange(m_heldCount, 0);
  const unsigned char* bytes = m_heldSecond.data();
  if (m_fromSecond) PlacePacket(bytes, ReadFields(bytes, held), selectedWave, m_secondFrame);
}

inline bool CRadarDataFilter_QuartzC_1DFFT::PlacePacket(const unsigned char* packet, const Fields& f, int selectedWave,
                                                 int64_t number) {
  const int rx = f.rx;
  const int chirp = f.chirp;
  const int count = f.count;
  const unsigned char tail = f.tail;
  int64_t& frames = m_frameCount[static_cast<size_t>(rx)];
  if (chirp == 0) frames = number;
  // Mode 3 takes the wave from the frame count: none before the channel's
  // first chirp 0 (the counter check would refuse the packet anyway).
  if (m_mode == 3 && frames == kNoFrame) return true;

  tagCHIRP_PLACE at;
  at.rx = rx;
  at.fc = f.fc;
  at.chipBits = tail & 3;
  at.counter = chirp;
  at.index = chirp;
  at.wave = WaveOf(chirp, frames, false);
  const tagWAVE_ROWS& wave = m_waves[at.wave];
  if (count != wave.samples) {
    if (AllowLog(kGroupCount)) DbgOutputA(4, "sample count invalid, actual %d, expect %d\r\n", count, wave.samples);
    return false;
  }
  const ePlace place = PlaceChirp(chirp, frames, m_chirpsMax, false, selectedWave, &at);
  if (place == kPlaceTaken) {
    RowRange(wave, Divisor(selectedWave, 1), &at.startRow, &at.rows);
    WriteChirp(packet, count, m_samplesMax, at);
  }
  if (place != kPlaceRefused && chirp == m_chirpsMax - 1) FrameWhole(rx);
  return place != kPlaceOtherWave;
}
