// The Data Output pane's choice lists: what the chip, its source and its
// data path offer (DSP interface, data type, raw sample size, 1DFFT and
// 2DFFT sizes), which item shows the record's value, and the raw sample
// size, chosen from its list or typed where the chip takes any size.
//
// Threads: GUI thread only.
#pragma once

class CDataConfigContext;
class IDataConfigView;

class CDataConfigLists {
public:
  explicit CDataConfigLists(CDataConfigContext& pane) : m_pane(pane) {}

  void FillDspInterfaceList();
  void FillDataTypeList();
  void FillRawSampleSizeList();
  void FillFFTCalcSizeList();
  void Fill2DFFTCalcSizeList();
  void SelectDspInterface();
  // Selects the record's data type (else the first) and stores what shows.
  void SelectDataType();
  void SelectRawSampleSize();
  void Select1DFFTCalcSize();

  // Raw sizes are typed (any size) for raw data on Quartz and Onyx V;
  // else picked from the list.
  void UpdateRawSizeMode();
  // value 0 ("All"): every tick of the chirp after the offset.
  void StoreRawSampleSize(int value);
  // The chip transforms as many samples as the 1DFFT is long; the
  // coefficient window stays inside it.
  void TakeRawSizeFrom1DFFT();

private:
  IDataConfigView& View() const;

  CDataConfigContext& m_pane;
  bool m_rawSizeWritable = true;  // the edit part of the raw size combo
};
