// Frames of made-up scenes for the allocation tests: tones at chosen range
// bins and angles, written in the layout of the record in gRadarParameter
// (raw samples, or range spectra from the chip), one element per transmit
// row and I/Q lane. Header only; for tests.
#pragma once

#include "commora/BaseTime.h"
#include "procyra/flow/DataFollowBuffer.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/processing/ObjectDetect.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

// One reflector of a frame.
struct tagSCENE_TONE {
  double bin;        // range bin (fractions between bins)
  double angle;      // horizontal angle, radians
  double amplitude;  // per sample (raw) or per range-spectrum value
  double phase;      // radians, added on every channel
};

// The elements are made once and rewritten for every frame: a caller hands
// a frame on and lets go of every share of it before it asks for the next.
class CSceneFrames {
public:
  // dopplerPeriod: chirps per turn of every tone's phase (its Doppler).
  // noise: at most this many counts added to every sample (the same noise
  // in every Doppler period of a frame).
  explicit CSceneFrames(int dopplerPeriod = 8, int noise = 7, int lanes = 1 << 30)
      : m_period(std::max(dopplerPeriod, 1)) {
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_WAVE_INFO& w = p.MULTI_WAVE_INFO.WaveInfo[0];
    RadarProcess_GetChannelSlots(&p, &m_tx, &m_rx);
    m_samples = std::max(w.SamplesPerChirp, 0);
    const int chirps = std::max(w.ChirpsPerFrame, 0);
    m_usedChirps = std::min(chirps / std::max(RadarParameter_GetTxChannelCount(&p), 1), chirps);
    m_fftSize = std::max({w._1DFFTCalcSize, w.RawSampleSize, 1});
    m_spectra = RadarDataKind_IsRangeSpectrum(p.CHIPCONFIGINFO.DataType);
    // The virtual channels are laid out as one evenly spaced row: the
    // phase step between neighbours that makes the first horizontal pair
    // see a given angle.
    const tagRADAR_ANGLE_PAIR_INFO& pair = p.OBJECTDETECT.HorzAngleInfo[0];
    const int apart = std::max(std::abs(pair.ChannelB - pair.ChannelA), 1);
    m_phasePerSine = pair.Coefficient != 0.0 ? 1.0 / (pair.Coefficient * apart) : 3.141592653589793 / apart;
    uint32_t seed = 11;
    for (double& n : m_noiseTable) {
      seed = seed * 1664525u + 1013904223u;
      n = double((seed >> 16) % uint32_t(noise + 1));
    }
    m_re.resize(size_t(m_samples));
    m_im.resize(size_t(m_samples));
    for (int c = 0; c < m_period; ++c) m_turns.push_back(std::polar(1.0, 6.283185307179586 * c / m_period));
    const std::vector<int16_t> zero(size_t(chirps) * m_samples, 0);
    for (int row = 0; row < m_tx; ++row)
      for (int lane = 0; lane < 2 * m_rx && lane < lanes; ++lane)
        m_items.push_back(DataFollowBuffer_Create(0, row, lane, zero.data(), int(zero.size() * 2)));
  }
  ~CSceneFrames() {
    for (tagDATA_FOLLOW_BUFFER* item : m_items) DataFollowBuffer_Release(item);
  }
  CSceneFrames(const CSceneFrames&) = delete;
  CSceneFrames& operator=(const CSceneFrames&) = delete;

  // The phase step between neighbouring virtual channels of a tone at angle.
  double ChannelStep(double angle) const { return std::sin(angle) * m_phasePerSine; }

  // The elements of frame id, in lane order; they stay this object's.
  // Chirps past those of one transmitter stay 0.
  std::vector<tagDATA_FOLLOW_BUFFER*>& Make(uint64_t id, const std::vector<tagSCENE_TONE>& tones) {
    ToneWaves(tones);
    const uint64_t now = MS_GetTime();
    for (size_t k = 0; k < m_items.size(); k += 2) {
      tagDATA_FOLLOW_BUFFER* i = m_items[k];
      tagDATA_FOLLOW_BUFFER* q = k + 1 < m_items.size() ? m_items[k + 1] : nullptr;
      ChannelSamples(tones, i->row * m_rx + i->channel / 2);
      for (tagDATA_FOLLOW_BUFFER* item : {i, q})
        if (item) {
          item->id = id;
          item->time = now;
        }
      // Plain loops: the tests run unoptimised, and this is most of their
      // time. The chirps repeat every Doppler period: made once, copied.
      int16_t* out[2] = {reinterpret_cast<int16_t*>(i->payload->GetBuffer()),
                         q ? reinterpret_cast<int16_t*>(q->payload->GetBuffer()) : nullptr};
      const double* re = m_re.data();
      const double* im = m_im.data();
      const double* noise0 = m_noiseTable.data();
      const size_t row = size_t(m_samples) * sizeof(int16_t);
      for (int c = 0; c < m_usedChirps; ++c) {
        int16_t* a = out[0] + size_t(c) * m_samples;
        int16_t* b = out[1] ? out[1] + size_t(c) * m_samples : nullptr;
        if (c >= m_period) {
          std::memcpy(a, a - size_t(m_period) * m_samples, row);
          if (b) std::memcpy(b, b - size_t(m_period) * m_samples, row);
          continue;
        }
        const double cr = m_turns[size_t(c)].real(), ci = m_turns[size_t(c)].imag();
        for (int s = 0; s < m_samples; ++s) {
          const double noise = noise0[(m_noiseAt++) & kNoiseMask];
          double v = re[s] * cr - im[s] * ci + noise;
          a[s] = int16_t(v < -32768.0 ? -32768 : v > 32767.0 ? 32767 : (v < 0 ? v - 0.5 : v + 0.5));
          if (!b) continue;
          v = re[s] * ci + im[s] * cr + noise;
          b[s] = int16_t(v < -32768.0 ? -32768 : v > 32767.0 ? 32767 : (v < 0 ? v - 0.5 : v + 0.5));
        }
      }
    }
    return m_items;
  }

private:
  // m_waves: chirp 0 of every tone at unit gain (raw samples).
  void ToneWaves(const std::vector<tagSCENE_TONE>& tones) {
    m_waves.assign(m_spectra ? 0 : tones.size() * size_t(m_samples), std::complex<double>());
    for (size_t t = 0; t < tones.size() && !m_spectra; ++t)
      for (int s = 0; s < m_samples; ++s)
        m_waves[t * size_t(m_samples) + size_t(s)] = std::polar(1.0, 6.283185307179586 * tones[t].bin * s / m_fftSize);
  }

  // m_re, m_im: chirp 0 of one virtual channel.
  void ChannelSamples(const std::vector<tagSCENE_TONE>& tones, int channel) {
    std::fill(m_re.begin(), m_re.end(), 0.0);
    std::fill(m_im.begin(), m_im.end(), 0.0);
    double* re = m_re.data();
    double* im = m_im.data();
    for (size_t t = 0; t < tones.size(); ++t) {
      const std::complex<double> gain =
          std::polar(tones[t].amplitude, tones[t].phase + ChannelStep(tones[t].angle) * channel);
      const double gr = gain.real(), gi = gain.imag();
      if (m_spectra) {
        const int bin = int(std::lround(tones[t].bin));
        if (bin >= 0 && bin < m_samples) {
          re[bin] += gr;
          im[bin] += gi;
        }
        continue;
      }
      const double* wave = reinterpret_cast<const double*>(&m_waves[t * size_t(m_samples)]);
      for (int s = 0; s < m_samples; ++s) {
        const double wr = wave[2 * s], wi = wave[2 * s + 1];
        re[s] += gr * wr - gi * wi;
        im[s] += gr * wi + gi * wr;
      }
    }
  }

  int m_period;
  int m_tx = 1, m_rx = 1, m_samples = 0, m_usedChirps = 0, m_fftSize = 1;
  bool m_spectra = false;
  double m_phasePerSine = 3.141592653589793;
  static constexpr uint32_t kNoiseMask = (1u << 16) - 1;
  std::vector<double> m_noiseTable = std::vector<double>(kNoiseMask + 1);  // drawn once
  uint32_t m_noiseAt = 0;
  std::vector<std::complex<double>> m_turns;  // the Doppler phase of each chirp of a period
  std::vector<std::complex<double>> m_waves;  // tones x samples
  std::vector<double> m_re, m_im;
  std::vector<tagDATA_FOLLOW_BUFFER*> m_items;  // lane order
};
