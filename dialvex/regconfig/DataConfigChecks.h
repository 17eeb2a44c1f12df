// The Data Output pane's warnings on a wave's timing: the time grid of the
// chip, the downsampling alignment, the link and DSP times against the
// chirp and T_NOP, the low-power minima, and the sample rates a chip
// allows. Warnings go to balloons at the edit concerned; nothing here
// changes the record.
//
// Threads: GUI thread only.
#pragma once

class CDataConfigContext;

class CDataConfigChecks {
public:
  explicit CDataConfigChecks(CDataConfigContext& pane) : m_pane(pane) {}

  double LinkTimeUS() const;
  // Time values that fall off this grid (1/grid us) get a suggestion.
  int TimeGrid() const;
  // The Garnet E/EH and second-generation chips without automatic chirp
  // header reset.
  bool IsAlignmentChip() const;

  // The link time against the chirp period (raw data), or the DSP time
  // (range spectra); balloon at id.
  void CheckTransfer(int id);
  void CheckTimeGrid(int id, double timeUS, int titleId, int textId);
  // The chirp period on the downsampling grid; edit id (of time timeUS)
  // is told the value that would put it there.
  void CheckPeriodAlignment(int id, double timeUS);
  void CheckPreTimeAlignment(double timeUS);
  void CheckDspTimeAgainstNop();
  void CheckLowPowerPreTime();
  void CheckLowPowerNopTime();
  // False for a refused rate: *allowed is what replaces it, *textId the
  // balloon's text (0: none).
  bool CheckSampleRate(int rate, int* allowed, int* textId) const;

  // The allowed value nearest to value (the smaller of two equally near).
  static int NearestValueInList(const int* values, int count, int value);

private:
  double GetDspFFTTotalTime() const;
  // 1 when t (us) falls on a sample of the downsampling; else 0 and the
  // nearest such time in *suggestedUS.
  int IsOnDownsampleGrid(double timeUS, double* suggestedUS) const;

  CDataConfigContext& m_pane;
};
