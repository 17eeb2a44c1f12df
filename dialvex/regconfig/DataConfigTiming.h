// The Data Output pane's chirp and frame timing and raw sampling: the
// edits of the chirp times, chirps per frame, T_PRE, T_NOP, T_2PD, the raw
// sample offset and rate, and the frame time they make up.
//
// Threads: GUI thread only.
#pragma once

class CDataConfigChecks;
class CDataConfigContext;
class CDataConfigRanges;
class CDataConfigWindows;
class IDataConfigView;
class QString;
struct tagRADAR_WAVE_INFO;

class CDataConfigTiming {
public:
  CDataConfigTiming(CDataConfigContext& pane, CDataConfigChecks& checks, CDataConfigRanges& ranges,
                    CDataConfigWindows& windows)
      : m_pane(pane), m_checks(checks), m_ranges(ranges), m_windows(windows) {}

  // Chirp and frame times with the chirp count; raw offset and rate.
  void ShowTimingTexts();
  void ShowSamplingTexts();
  // The down time follows the wave type (equal to the up time for a
  // triangle, at least a quarter of it for a Garnet saw tooth).
  void ApplyWaveType();

  // The edits' changes, with the text the edit shows.
  void OnChirpTimeChanged(int id, const QString& text);
  void OnChirpsPerFrameChanged(const QString& text);
  void OnFramePreTimeChanged(const QString& text);
  void OnFrameNOPTimeChanged(const QString& text);
  void OnFrame2PDTimeChanged(const QString& text);
  void OnRawSampleOffsetChanged(const QString& text);
  void OnSampleRateChanged(const QString& text);

private:
  IDataConfigView& View() const;
  static void UpdateFrameTime(tagRADAR_WAVE_INFO& wave);

  CDataConfigContext& m_pane;
  CDataConfigChecks& m_checks;
  CDataConfigRanges& m_ranges;
  CDataConfigWindows& m_windows;
};
