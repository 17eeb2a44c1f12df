// The Data Output pane's FFT output windows: the 1DFFT and 2DFFT windows
// of a wave (their edits and the checks against the FFT sizes and the
// chip's map area), the 2DFFT size against the 1DFFT rows, and the frame
// settings every wave shares.
//
// Threads: GUI thread only.
#pragma once

class CDataConfigChecks;
class CDataConfigContext;
class CDataConfigRanges;
class IDataConfigView;
class QString;

class CDataConfigWindows {
public:
  CDataConfigWindows(CDataConfigContext& pane, CDataConfigChecks& checks, CDataConfigRanges& ranges)
      : m_pane(pane), m_checks(checks), m_ranges(ranges) {}

  // The windows of the wave shown.
  void ShowTexts();
  // The frame settings of the wave shown into the other waves.
  void CopyFrameSettingsToOtherWaves();
  // The largest 2DFFT size of the list not above n (the smallest when n is
  // below all).
  int Snap2DFFTSize(int n) const;
  // Selects the first 2DFFT size not below n (the first item when none).
  void Select2DFFTSizeNotBelow(int n);
  // 2DFFTCalcSize after the 1DFFT rows changed: within rows / TX for the
  // map kinds (the windows fitted when it shrinks), rows / (TX x waves)
  // shown as text for the others.
  void Sync2DFFTSizeToRows();
  // The windows inside the 2DFFT size and the map area; reset 1 starts
  // them over at their largest.
  void FitFFTWindows(int reset);
  // After the 1DFFT size shrank below the columns: the whole FFT, with a
  // balloon at both column edits.
  void FitColumnsTo1DFFTSize();

  // The 2DFFT size picked from its list (item index, -1: none; its size),
  // or typed (kinds without maps).
  void On2DFFTCalcSizePicked(int index, int size);
  void On2DFFTCalcSizeTyped(const QString& text);
  // The edits' changes, with the text the edit shows.
  void On1DFFTColOffsetChanged(const QString& text);
  void On1DFFTColsChanged(const QString& text);
  void On1DFFTRowOffsetChanged(const QString& text);
  void On1DFFTRowsChanged(const QString& text);
  void On2DFFTWindowChanged(int id, const QString& text);

private:
  IDataConfigView& View() const;
  // Map cells the chip holds (2DFFT size x columns).
  int AreaLimit() const;
  // After a new 2DFFT size: the windows fitted, the frame shared.
  void Apply2DFFTCalcSize(bool post);

  CDataConfigContext& m_pane;
  CDataConfigChecks& m_checks;
  CDataConfigRanges& m_ranges;
};
