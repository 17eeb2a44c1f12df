/*
 * Takes the timing and sampling edits of the wave shown into the record. A handler parses the
 * edit's text, returns at once if the record already holds that value, stores it, recomputes the
 * frame time where the value enters it, runs checks, refreshes dependent bounds and ends with one
 * posted change. The chirp count and the sample rate can be refused: the handler then writes a
 * corrected value into the edit and returns, and that value arrives as a change of its own.
 * Several checks are passed no value, so storing comes before checking.
 */
#include "dialvex/regconfig/DataConfigTiming.h"

#include "dialvex/controls/DigitalRanges.h"
#include "dialvex/regconfig/DataConfigChecks.h"
#include "dialvex/regconfig/DataConfigContext.h"
#include "dialvex/regconfig/DataConfigIds.h"
#include "dialvex/regconfig/DataConfigRanges.h"
#include "dialvex/regconfig/DataConfigWindows.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"

IDataConfigView& CDataConfigTiming::View() const { return m_pane.View(); }

// Works on the wave passed in, not on the one shown, so the chirp count handler can run it for
// every wave. 32 chirps of 997 us with 96 us of T_NOP and T_PRE together give 32000 us.
void CDataConfigTiming::UpdateFrameTime(tagRADAR_WAVE_INFO& wave) {
  // T_2PD lies inside T_NOP.
  wave.FrameTimeUS =
      wave.ChirpsPerFrame * CDataConfigContext::PeriodOf(wave) + wave.FrameNOPTimeUS + wave.FramePreTimeUS;
}

void CDataConfigTiming::ShowTimingTexts() {
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const struct {
    int id;
    double value;
  } times[] = {{IDC_DATA_T0, w.ChirpStartTimeUS},  {IDC_DATA_T1, w.ChirpUpTimeUS},
               {IDC_DATA_T2, w.ChirpDownTimeUS},   {IDC_DATA_T3, w.ChirpStopTimeUS},
               {IDC_DATA_T_PRE, w.FramePreTimeUS}, {IDC_DATA_T_NOP, w.FrameNOPTimeUS},
               {IDC_DATA_T_2PD, w.Frame2PDTimeUS}};
  for (const auto& t : times) View().SetText(t.id, DigitalDoubleText(t.value, L"%.6f"));
  View().SetText(IDC_DATA_CHIRPS, QString::number(w.ChirpsPerFrame));
}

void CDataConfigTiming::ShowSamplingTexts() {
  View().SetText(IDC_DATA_RAW_OFFSET, QString::number(m_pane.Wave().RawSampleOffset));
  View().SetText(IDC_DATA_SAMPLE_RATE, QString::number(m_pane.Wave().RawSampleRate));
}

void CDataConfigTiming::OnChirpTimeChanged(int id, const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  // An id other than T0, T1 or T2 lands on the stop time, so callers must pass only the four chirp
  // time edits.
  double* field = id == IDC_DATA_T0   ? &w.ChirpStartTimeUS
                  : id == IDC_DATA_T1 ? &w.ChirpUpTimeUS
                  : id == IDC_DATA_T2 ? &w.ChirpDownTimeUS
                                      : &w.ChirpStopTimeUS;
  const double value = CDataConfigContext::DoubleOf(text);
  if (value == *field) return;
  *field = value;
  UpdateFrameTime(w);
  // The checks from here on only warn: a time off the grid stays in the record as typed.
  m_checks.CheckTransfer(id);
  m_checks.CheckTimeGrid(id, value, IDS_DATA_CHIRP_TIME_TITLE, IDS_DATA_CHIRP_GRID);
  m_checks.CheckPeriodAlignment(id, value);
  if (id == IDC_DATA_T0) {
    // The start time enters the bounds of both the raw sample offset and the up time.
    m_ranges.SetRawSampleOffsetRanges(1);
    m_ranges.SetChirpUpTimeRanges(1);
  } else if (id == IDC_DATA_T1) {
    m_ranges.SetRawSampleOffsetRanges(0);
    const int waveType = m_pane.Chip().WaveType;
    if (waveType == RADAR_WAVE_TRI_CW) {
      w.ChirpDownTimeUS = w.ChirpUpTimeUS;
      m_pane.SetEditText(IDC_DATA_T2, DigitalDoubleText(w.ChirpDownTimeUS, L"%.2f"));
    } else if (waveType == RADAR_WAVE_SAW_CW) {
      m_ranges.SetChirpDownTimeRanges(1);
    }
  }
  m_pane.PostParamChanged();
}

void CDataConfigTiming::OnChirpsPerFrameChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int value = CDataConfigContext::IntOf(text);
  if (value == w.ChirpsPerFrame) return;
  const int tx = m_pane.TxCount();
  const int waves = m_pane.WaveCount();
  // 1024 itself passes, so the value written back is not refused here a second time: 600 becomes
  // 1024, and the pass with 1024 stores it.
  if (m_pane.ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH}) && value > 512 && value != 1024) {
    m_pane.Balloon(IDC_DATA_CHIRPS, IDS_DATA_INVALID, IDS_DATA_CHIRPS_1024);
    m_pane.SetEditInt(IDC_DATA_CHIRPS, 1024);
    return;
  }
  // The product must not be zero, as the remainder divides by it. With 2 TX channels and 2 waves,
  // 30 leaves 2 and is rounded up to 32.
  if (value % (tx * waves) != 0) {
    m_pane.Balloon(IDC_DATA_CHIRPS, IDS_DATA_INVALID, IDS_DATA_CHIRPS_MULTIPLE,
                   CDataConfigContext::FormatText(IDS_DATA_CHIRPS_MULTIPLE, tx, waves));
    m_pane.SetEditInt(IDC_DATA_CHIRPS, CDataConfigContext::RoundUpToMultiple(value, tx * waves));
    // Nothing is stored or posted for the refused value; the pass with the rounded one does both.
    return;
  }
  w.ChirpsPerFrame = value;
  // The copy has to come before the loop, which reads the new count from every wave. The frame
  // time is computed per wave because each has its own chirp times.
  m_windows.CopyFrameSettingsToOtherWaves();
  for (int i = 0; i < waves; ++i) UpdateFrameTime(m_pane.Record().MULTI_WAVE_INFO.WaveInfo[i]);
  // A new count opens the 1DFFT row window to the whole frame, whatever window was set before.
  w._1DFFTOutputStartRow = 0;
  w._1DFFTOutputRows = value;
  m_pane.SetEditInt(IDC_DATA_1DFFT_ROW_OFFSET, w._1DFFTOutputStartRow);
  m_pane.SetEditInt(IDC_DATA_1DFFT_ROWS, w._1DFFTOutputRows);
  m_ranges.Set1DFFTRowRanges(1);
  m_windows.Sync2DFFTSizeToRows();
  // Copied again because the row window and the Doppler size changed after the first copy.
  m_windows.CopyFrameSettingsToOtherWaves();
  m_pane.PostParamChanged();
}

void CDataConfigTiming::OnFramePreTimeChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const double value = CDataConfigContext::DoubleOf(text);
  if (value == w.FramePreTimeUS) return;
  w.FramePreTimeUS = value;
  UpdateFrameTime(w);
  m_checks.CheckTimeGrid(IDC_DATA_T_PRE, value, IDS_DATA_T_PRE_TITLE, IDS_DATA_T_PRE_GRID);
  m_checks.CheckPreTimeAlignment(value);
  m_checks.CheckLowPowerPreTime();
  m_pane.PostParamChanged();
}

void CDataConfigTiming::OnFrameNOPTimeChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const double value = CDataConfigContext::DoubleOf(text);
  if (value == w.FrameNOPTimeUS) return;
  w.FrameNOPTimeUS = value;
  UpdateFrameTime(w);
  // Both checks look at the stored T_NOP; a value they warn about is kept.
  m_checks.CheckDspTimeAgainstNop();
  m_checks.CheckLowPowerNopTime();
  m_pane.PostParamChanged();
}

void CDataConfigTiming::OnFrame2PDTimeChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const double value = CDataConfigContext::DoubleOf(text);
  if (value == w.Frame2PDTimeUS) return;
  // The frame time stays as it is, since T_2PD is no term of its own there; what moves is the
  // bounds of T_NOP.
  w.Frame2PDTimeUS = value;
  m_ranges.SetFrameNOPTimeRanges(1);
  m_pane.PostParamChanged();
}

void CDataConfigTiming::OnRawSampleOffsetChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int value = CDataConfigContext::IntOf(text);
  if (value == w.RawSampleOffset) return;
  w.RawSampleOffset = value;
  m_ranges.SetChirpUpTimeRanges(1);
  m_pane.PostParamChanged();
}

void CDataConfigTiming::OnSampleRateChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int value = CDataConfigContext::IntOf(text);
  if (value == w.RawSampleRate) return;
  // A refusal with textId still 0 is corrected without a balloon, as when 0 becomes 1 on Quartz A.
  int allowed = value, textId = 0;
  if (!m_checks.CheckSampleRate(value, &allowed, &textId)) {
    if (textId) m_pane.Balloon(IDC_DATA_SAMPLE_RATE, IDS_DATA_INVALID, textId);
    m_pane.SetEditInt(IDC_DATA_SAMPLE_RATE, allowed);
    return;
  }
  w.RawSampleRate = value;
  m_checks.CheckTransfer(IDC_DATA_SAMPLE_RATE);
  m_checks.CheckDspTimeAgainstNop();
  // The times themselves have not changed, but whether they give a whole number of downsampled
  // points depends on the rate, so all of them are checked again.
  m_checks.CheckTimeGrid(IDC_DATA_T_PRE, w.FramePreTimeUS, IDS_DATA_T_PRE_TITLE, IDS_DATA_T_PRE_GRID);
  const struct {
    int id;
    double value;
  } chirpTimes[] = {{IDC_DATA_T0, w.ChirpStartTimeUS},
                    {IDC_DATA_T1, w.ChirpUpTimeUS},
                    {IDC_DATA_T2, w.ChirpDownTimeUS},
                    {IDC_DATA_T3, w.ChirpStopTimeUS}};
  for (const auto& t : chirpTimes)
    m_checks.CheckTimeGrid(t.id, t.value, IDS_DATA_CHIRP_TIME_TITLE, IDS_DATA_CHIRP_GRID);
  m_checks.CheckPreTimeAlignment(w.FramePreTimeUS);
  // The stop time takes up the difference.
  m_checks.CheckPeriodAlignment(IDC_DATA_T3, w.ChirpStopTimeUS);
  m_ranges.SetRawSampleOffsetRanges(1);
  m_ranges.SetChirpUpTimeRanges(1);
  m_pane.PostParamChanged();
}

// Changes only the record and whether T2 can be edited; the T2 text is not written here, so
// ShowTimingTexts has to run afterwards to show a new down time.
void CDataConfigTiming::ApplyWaveType() {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  if (c.WaveType == RADAR_WAVE_SAW_CW) {
    m_pane.Enable(IDC_DATA_T2, true);
    // Raises a short down time but never lowers a long one: with 400 us up, 50 us becomes 100 us
    // and 150 us stays.
    if (RadarChip_IsGarnet(m_pane.ChipType()) && w.ChirpDownTimeUS < 0.25 * w.ChirpUpTimeUS)
      w.ChirpDownTimeUS = 0.25 * w.ChirpUpTimeUS;
  } else if (c.WaveType == RADAR_WAVE_TRI_CW) {
    // T2 is locked because it has no value of its own in a triangle.
    m_pane.Enable(IDC_DATA_T2, false);
    w.ChirpDownTimeUS = w.ChirpUpTimeUS;
  } else {
    m_pane.Enable(IDC_DATA_T2, true);
  }
}
