// The Data Output Setting pane's logic, without widgets: the data path of
// the chip (DSP interface, data type, self-test data) and, for one wave,
// the chirp and frame timing, the raw sampling and the range (1DFFT) and
// Doppler (2DFFT, "DPL") FFT sizes and output windows.
//
// Every change is written into the record at once; the controller keeps
// dependent fields consistent, bounds every numeric edit for the chip
// family, warns in balloons at the edit concerned, and tells the register
// configuration window (ParamChanged posted after a stored change; the
// interface notifications sent before it).
//
// The record belongs to the window (its private copy) and must outlive the
// controller, as must the view. Chip index -1 means all chips; the radar
// library is asked about chip max(chip index, 0).
//
// Re-entry: when a handler writes the text of an edit whose change is
// being handled (its own correction), that handler runs again with the new
// text, as a control would report it; text written into other edits is not
// reported (the record is updated first). A correction that has not
// settled after kMaxSelfCorrections runs stops there.
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/regconfig/DataConfigView.h"

#include <QString>

#include <initializer_list>
#include <vector>

struct tagRADARPARAMETER;
struct tagRADAR_CHIP_CONFIG_INFO;
struct tagRADAR_WAVE_INFO;

// Template and controls of the pane.
constexpr int IDD_DATA_CONFIG = 51200;
constexpr int IDC_DATA_DSP_INTERFACE = 51201;  // drop-down list: DspOutputType
constexpr int IDC_DATA_BIST = 51202;           // check box: BistData
constexpr int IDC_DATA_ADVANCED = 51203;       // "Adv."
constexpr int IDC_DATA_TYPE = 51204;           // drop-down list: DataType
constexpr int IDC_DATA_T0 = 51205;             // ChirpStartTimeUS
constexpr int IDC_DATA_T1 = 51206;             // ChirpUpTimeUS
constexpr int IDC_DATA_T2 = 51207;             // ChirpDownTimeUS
constexpr int IDC_DATA_T3 = 51208;             // ChirpStopTimeUS
constexpr int IDC_DATA_CHIRPS = 51209;         // ChirpsPerFrame
constexpr int IDC_DATA_T_PRE = 51210;          // FramePreTimeUS
constexpr int IDC_DATA_T_NOP = 51211;          // FrameNOPTimeUS
constexpr int IDC_DATA_T_2PD = 51212;          // Frame2PDTimeUS
constexpr int IDC_DATA_RAW_OFFSET = 51214;     // RawSampleOffset
constexpr int IDC_DATA_SAMPLE_RATE = 51215;    // RawSampleRate
constexpr int IDC_DATA_RAW_SIZE = 51216;       // combo with edit part: RawSampleSize
constexpr int IDC_DATA_1DFFT_SIZE = 51217;     // drop-down list: 1DFFTCalcSize
constexpr int IDC_DATA_1DFFT_COL_OFFSET = 51218;
constexpr int IDC_DATA_1DFFT_COLS = 51219;
constexpr int IDC_DATA_1DFFT_ROW_OFFSET = 51220;
constexpr int IDC_DATA_1DFFT_ROWS = 51221;
constexpr int IDC_DATA_2DFFT_SIZE = 51222;  // combo with edit part: 2DFFTCalcSize
constexpr int IDC_DATA_2DFFT_COL_OFFSET = 51223;
constexpr int IDC_DATA_2DFFT_COLS = 51224;
constexpr int IDC_DATA_2DFFT_ROW_OFFSET = 51225;
constexpr int IDC_DATA_2DFFT_ROWS = 51226;

// The pane's texts in the library's string table (60205 and 60213 are in
// the table but unused).
enum eDATA_CONFIG_STRING : int {
  IDS_DATA_INVALID = 60200,
  IDS_DATA_MIN_RAW_OFFSET = 60201,
  IDS_DATA_MAX_RAW_OFFSET = 60202,
  IDS_DATA_MIN_START_TIME = 60203,
  IDS_DATA_MIN_RISE_TIME = 60204,
  IDS_DATA_MIN_FALL_TIME = 60205,
  IDS_DATA_MIN_STOP_TIME = 60206,
  IDS_DATA_RISE_TIME_SHORT = 60207,
  IDS_DATA_FALL_TIME_QUARTER = 60208,
  IDS_DATA_MIN_CHIRPS = 60209,
  IDS_DATA_MAX_CHIRPS = 60210,
  IDS_DATA_CHIRPS_1024 = 60211,
  IDS_DATA_CHIRPS_MULTIPLE = 60212,
  IDS_DATA_CHIRPS_BELOW_ROWS = 60213,
  IDS_DATA_CHIRPS_TIP = 60214,
  IDS_DATA_MIN_T_PRE = 60215,
  IDS_DATA_MIN_T_NOP = 60216,
  IDS_DATA_MIN_T_2PD = 60217,
  IDS_DATA_LOW_POWER_T_PRE = 60218,
  IDS_DATA_LOW_POWER_T_NOP = 60219,
  IDS_DATA_T_PRE_TITLE = 60220,
  IDS_DATA_T_NOP_TITLE = 60221,
  IDS_DATA_T_PRE_GRID = 60222,
  IDS_DATA_CHIRP_TIME_TITLE = 60223,
  IDS_DATA_CHIRP_GRID = 60224,
  IDS_DATA_TRANSFER_TITLE = 60225,
  IDS_DATA_RAW_TX_TIME = 60226,
  IDS_DATA_DSP_TIME = 60227,
  IDS_DATA_DSP_TIME_NOP = 60228,
  IDS_DATA_ROWS_TIP = 60230,
  IDS_DATA_2DFFT_AREA = 60231,
  IDS_DATA_1DFFT_COLS_OVER = 60232,
  IDS_DATA_1DFFT_ROWS_OVER = 60233,
  IDS_DATA_ROWS_MULTIPLE = 60234,
  IDS_DATA_2DFFT_COLS_OVER = 60235,
  IDS_DATA_2DFFT_ROWS_OVER = 60236,
  IDS_DATA_RATE_1248 = 60237,
  IDS_DATA_RATE_1234 = 60238,
  IDS_DATA_RATE_255 = 60239,
  IDS_DATA_RATE_TO_32 = 60240,
  IDS_DATA_RATE_TO_32_C = 60241,
  IDS_DATA_RAW_SIZE_EVEN = 60242,
};

class CDataConfigController {
public:
  static constexpr int kMaxSelfCorrections = 3;

  CDataConfigController(int readOnly, tagRADARPARAMETER* record) : m_readOnly(readOnly), m_record(record) {}
  CDataConfigController(const CDataConfigController&) = delete;
  CDataConfigController& operator=(const CDataConfigController&) = delete;

  // Not owned; set before Init.
  void SetView(IDataConfigView* view) { m_view = view; }

  // Once, when the controls exist: value types, the fixed bounds, tips;
  // a read-only pane disables every control.
  void Init();
  // Loads every control from the record for chip index chip and wave.
  // validate 1 checks the shown values against their bounds at once; a
  // violated must bound is stored into this wave.
  void RefreshPane(int chip, int wave, int validate);

  // The user's actions, as the view reports them.
  // A list's selection changed (51201, 51204, 51216, 51217, 51222).
  void OnListSelected(int id);
  // "Bist" or "Adv." clicked.
  void OnButtonClicked(int id);
  // A numeric edit's (or combo edit part's) text changed.
  void OnEditChanged(int id);

  int ChipIndex() const { return m_chip; }
  int WaveIndex() const { return m_wave; }

  // The allowed value nearest to value (the smaller of two equally near).
  static int NearestValueInList(const int* values, int count, int value);

private:
  // ---- Record.
  tagRADAR_CHIP_CONFIG_INFO& Chip() const;
  tagRADAR_WAVE_INFO& Wave() const;
  int ChipType() const;
  bool ChipIs(std::initializer_list<int> chips) const;
  // The chip the radar library is asked about.
  int LibraryChip() const { return m_chip < 0 ? 0 : m_chip; }
  int TxCount() const;
  // WaveCount within the four wave records.
  int WaveCount() const;
  double Clock() const;

  // ---- Controls and the window.
  void Enable(int id, bool enable);
  bool IsUserChange(int id) const;
  // Text of an edit; re-enters the edit's handler while its change is
  // being handled.
  void SetEditText(int id, const QString& text);
  void SetEditInt(int id, int value);
  int ReadInt(int id) const;
  double ReadDouble(int id) const;
  // The pane's warning balloon at edit id: title and text from the string
  // table, or text already filled from textId.
  void Balloon(int id, int titleId, int textId, const QString& text = QString());
  static QString LoadText(int stringId);
  // A string of the table with printf arguments ('.' in every locale).
  template <typename... Args>
  static QString FormatText(int stringId, Args... args) {
    return QString::asprintf(LoadText(stringId).toUtf8().constData(), args...);
  }
  void PostParamChanged();
  std::vector<int> ListValues(int id) const;
  // Selects the item of value; else the first item. False when the list
  // is empty.
  bool SelectValueOrFirst(int id, int value);

  // ---- Data path and lists (data output pane).
  void FillDspInterfaceList();
  void FillDataTypeList();
  void FillRawSampleSizeList();
  void FillFFTCalcSizeList();
  void Fill2DFFTCalcSizeList();
  void UpdateControlStates(int validate);
  void SelectRawSampleSize();
  void StoreRawSampleSize(int value);
  void Select1DFFTCalcSize();
  // Texts from the wave shown: chirp and frame times with the chirp count,
  // raw offset and rate, the FFT output windows; all three.
  void ShowTimingTexts();
  void ShowSamplingTexts();
  void ShowWindowTexts();
  void ShowWaveTexts();
  void CopyFrameSettingsToOtherWaves();
  void Resynchronise();
  void OnDspInterfaceSelected();
  void OnDataTypeSelected();
  void OnRawSizeSelected();
  void OnRawSizeEdited();
  void On1DFFTCalcSizeSelected();
  void On2DFFTCalcSizeChanged(bool typed);
  void OnAdvancedClicked();

  // ---- Bounds (range routines).
  void ClearBounds(int id);
  void UpdateTimeRanges(int validate);
  void SetRawSampleOffsetRanges(int validate);
  void SetChirpStartTimeRanges(int validate);
  void SetChirpUpTimeRanges(int validate);
  void SetChirpDownTimeRanges(int validate);
  void SetChirpStopTimeRanges(int validate);
  void SetChirpsPerFrameRanges(int validate);
  void SetFramePreTimeRanges(int validate);
  void SetFrame2PDTimeRanges(int validate);
  void SetFrameNOPTimeRanges(int validate);
  void Set1DFFTRowRanges(int validate);
  void Set1DFFTColRanges();
  double ChirpTimeMax() const;
  double FrameTimeMax() const;

  // ---- Timing, sampling and FFT windows (edit handlers).
  double Period() const;
  void UpdateFrameTime(tagRADAR_WAVE_INFO& wave) const;
  int TimeGrid() const;
  int AreaLimit() const;
  double LinkTimeUS() const;
  double GetDspFFTTotalTime() const;
  bool IsAlignmentChip() const;
  // 1 when t (us) falls on a sample of the downsampling; else 0 and the
  // nearest such time in *suggestedUS.
  int IsOnDownsampleGrid(double timeUS, double* suggestedUS) const;
  void CheckTransfer(int id);
  void CheckTimeGrid(int id, double timeUS, int titleId, int textId);
  void CheckPeriodAlignment(int id, double timeUS);
  void CheckDspTimeAgainstNop();
  void CheckLowPowerPreTime();
  void CheckLowPowerNopTime();
  // False for a refused rate: *allowed is what replaces it, *textId the
  // balloon's text (0: none).
  bool CheckSampleRate(int rate, int* allowed, int* textId) const;
  // The largest 2DFFT size of the list not above n (the smallest when n is
  // below all).
  int Snap2DFFTSize(int n) const;
  // Selects the first 2DFFT size not below n (the first item when none).
  void Select2DFFTSizeNotBelow(int n);
  // 2DFFTCalcSize after the 1DFFT rows changed: within rows / TX for the
  // map kinds (the windows fitted when it shrinks), rows / (TX x waves)
  // shown as text for the others.
  void Sync2DFFTSizeToRows();
  void FitFFTWindows(int reset);

  void RunEditHandler(int id, int corrections);
  void OnChirpTimeChanged(int id);
  void OnChirpsPerFrameChanged();
  void OnFramePreTimeChanged();
  void OnFrameNOPTimeChanged();
  void OnFrame2PDTimeChanged();
  void OnRawSampleOffsetChanged();
  void OnSampleRateChanged();
  void On1DFFTColOffsetChanged();
  void On1DFFTColsChanged();
  void On1DFFTRowOffsetChanged();
  void On1DFFTRowsChanged();
  void On2DFFTWindowChanged(int id);

  struct tagHANDLING {
    int id;
    int corrections;  // runs of this edit started by its own correction
  };

  int m_readOnly = 0;
  tagRADARPARAMETER* m_record = nullptr;
  IDataConfigView* m_view = nullptr;
  int m_chip = -1;
  int m_wave = 0;
  bool m_rawSizeWritable = true;  // the edit part of 51216
  std::vector<tagHANDLING> m_handling;  // edits whose change is being handled, innermost last
};
