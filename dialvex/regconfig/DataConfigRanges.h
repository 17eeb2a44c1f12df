// The Data Output pane's bounds: what each numeric edit accepts (must
// bounds, written back when violated) and what it recommends (suggest
// bounds, a warning), by chip family, data type, wave type and low-power
// level. validate 1 checks the shown text against the new bounds at once.
//
// Threads: GUI thread only.
#pragma once

class CDataConfigChecks;
class IDataConfigView;
class CDataConfigContext;

class CDataConfigRanges {
public:
  CDataConfigRanges(CDataConfigContext& pane, CDataConfigChecks& checks) : m_pane(pane), m_checks(checks) {}

  // Every timing, sampling and row bound.
  void UpdateTimeRanges(int validate);
  void SetRawSampleOffsetRanges(int validate);
  void SetChirpUpTimeRanges(int validate);
  void SetChirpDownTimeRanges(int validate);
  void SetChirpsPerFrameRanges(int validate);
  void SetFrameNOPTimeRanges(int validate);
  void Set1DFFTRowRanges(int validate);
  // The 1DFFT column bounds of the data type; true when the 1DFFT size
  // applies to it (range spectra and maps).
  bool Set1DFFTColRanges();

private:
  IDataConfigView& View() const;
  void ClearBounds(int id);
  void SetChirpStartTimeRanges(int validate);
  void SetChirpStopTimeRanges(int validate);
  void SetFramePreTimeRanges(int validate);
  void SetFrame2PDTimeRanges(int validate);
  double ChirpTimeMax() const;
  double FrameTimeMax() const;

  CDataConfigContext& m_pane;
  CDataConfigChecks& m_checks;
};
