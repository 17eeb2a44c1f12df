// The controllers of the chip "Advanced Setting" dialogs, without widgets:
// the Garnet E/EH dialog (CGarnetEAdvSettingDlg) and the one layout the
// Quartz B, Quartz C and Onyx V dialogs share.
//
// Each is made over the window's record (not owned; it must outlive the
// controller), a chip index (-1: all chips) and a wave index. Load fills
// the control state from the record, the handlers keep the numeric
// edits' must bounds and the enabling as the user changes things, and
// Store writes the state into the record (the dialogs call it on OK only,
// so Cancel writes nothing). Wave fields are those of the wave index,
// per-chip fields those of chip max(chip index, 0).
//
// Threads: GUI thread (plain data; no locks).
#pragma once

#include "procyra/parameter/RadarParameter.h"

#include <cstdint>
#include <string>

// Must bounds of a numeric edit, both inclusive.
struct tagADV_RANGE {
  int64_t min;
  int64_t max;
  bool operator==(const tagADV_RANGE&) const = default;
};

// A decimal integer at the start of text (blanks first allowed); 0 when
// the text starts with no number.
int AdvSettingTextToInt(const std::string& text);

// ---- Garnet E and EH ----------------------------------------------------

constexpr int IDD_GARNETE_ADV_SETTING = 52400;
constexpr int IDC_GE_IIR_ENABLE = 52401;
constexpr int IDC_GE_IIR_COEF = 52402;
constexpr int IDC_GE_ADC_DETECT = 52403;
constexpr int IDC_GE_ADC_THRESHOLD = 52404;
constexpr int IDC_GE_SPI_SLAVE = 52405;
constexpr int IDC_GE_DMA_THRESHOLD = 52406;
constexpr int IDC_GE_CFAR_NEAR = 52410;
constexpr int IDC_GE_CFAR_MIDIUM = 52411;
constexpr int IDC_GE_CFAR_FAR = 52412;
constexpr int IDC_GE_CFAR_NEAR_COEF = 52413;
constexpr int IDC_GE_CFAR_MIDIUM_COEF = 52414;
constexpr int IDC_GE_CFAR_FAR_COEF = 52415;
constexpr int IDC_GE_1DFFT_WINDOW = 52420;
constexpr int IDC_GE_1DFFT_HAMMING = 52421;  // 52422 Hanning, 52423 Blackman: 52420 + window type
constexpr int IDC_GE_WIN_COEF_ENABLE = 52424;
constexpr int IDC_GE_WIN_COEF_START = 52425;
constexpr int IDC_GE_WIN_COEF_SIZE = 52426;
constexpr int IDC_GE_2DFFT_WINDOW = 52430;
constexpr int IDC_GE_2DFFT_HAMMING = 52431;  // 52430 + window type
constexpr int IDC_GE_NEW_DATA_FORMAT = 52440;
constexpr int IDC_GE_AUTO_BOOTUP = 52441;
constexpr int IDC_GE_FRAME_RESET = 52442;
constexpr int IDC_GE_CHIRP_RESET = 52443;

class CGarnetEAdvSettingModel {
public:
  // The precision list: item k holds kAdcThresholds[k].
  static constexpr int kAdcThresholds[] = {4, 8, 16, 32, 64, 128, 256, 512};
  // The window-size list: item k holds kWindowSizes[k].
  static constexpr int kWindowSizes[] = {128, 64};
  // What the far part's upper end shows.
  static constexpr int kCfarEnd = 31;

  // The controls' state.
  struct tagSTATE {
    int adcDetect = 0;
    int adcThresholdItem = 0;
    int iirEnable = 0;
    std::string iirCoef;
    int spiSlave = 0;
    std::string dmaThreshold;  // "Default" or a number
    std::string cfarNear, cfarMidium, cfarFar;
    std::string cfarNearCoef, cfarMidiumCoef, cfarFarCoef;
    int window1D = 0;        // check box
    int window1DType = 1;    // checked radio: 1 Hamming, 2 Hanning, 3 Blackman
    int winCoefEnable = 0;
    std::string winCoefStart;
    int winCoefSizeItem = 0;  // -1: none
    int window2D = 0;
    int window2DType = 1;
    int newDataFormat = 0, autoBootup = 0, frameReset = 0, chirpReset = 0;
  };

  CGarnetEAdvSettingModel(tagRADARPARAMETER* record, int chip, int wave);

  void Load();
  tagSTATE& State() { return m_state; }
  const tagSTATE& State() const { return m_state; }

  // Must bounds of the numeric edits (52402, 52410, 52411, 52413-52415,
  // 52425); a zero range for any other id.
  tagADV_RANGE Range(int id) const;
  // Whether the control is enabled by its check box (true for controls
  // without one).
  bool IsEnabled(int id) const;

  // 52426 chose item: the start's range follows the window size.
  void OnWindowSizeSelected(int item);
  // The user left 52410 or 52411 showing value.
  void OnNearLeft(int value);
  void OnMidiumLeft(int value);

  void Store();

private:
  tagRADAR_WAVE_INFO& Wave() { return m_record->MULTI_WAVE_INFO.WaveInfo[m_wave]; }
  int Chip() const { return m_chip < 0 ? 0 : m_chip; }

  tagRADARPARAMETER* m_record;
  int m_chip;
  int m_wave;
  tagSTATE m_state;
  tagADV_RANGE m_near{0, 0};
  tagADV_RANGE m_midium{0, 0};
  tagADV_RANGE m_start{0, 0};
};

// ---- Quartz B, Quartz C and Onyx V --------------------------------------

// The control ids of one dialog of the family.
struct tagSOC_ADV_IDS {
  int dialog;
  int iirEnable, iirCoef, highPass, cutbits, window1D, winCoefEnable, winCoefStart, winCoefSize, window2D;
  int frameReset, chirpReset;
  // The high-pass list leaves out "Bypass" (its items are HPFType 1..3).
  bool highPassWithoutBypass;
};

constexpr tagSOC_ADV_IDS kQuartzBAdvIds{52700, 52701, 52702, 52703, 52704, 52705, 52706,
                                        52707, 52708, 52709, 52710, 52711, false};
constexpr tagSOC_ADV_IDS kQuartzCAdvIds{52800, 52801, 52802, 52803, 52804, 52805, 52806,
                                        52807, 52808, 52809, 52812, 52813, false};
constexpr tagSOC_ADV_IDS kOnyxVAdvIds{52600, 52601, 52602, 52613, 52604, 52605, 52606,
                                      52607, 52608, 52609, 52610, 52611, true};

class CSocAdvSettingModel {
public:
  // The coefficient list's items are "3" .. "6".
  static constexpr int kIirCoefMin = 3;
  static constexpr int kIirCoefMax = 6;
  static constexpr int kWinCoefSizeMax = 1024;

  struct tagSTATE {
    int iirEnable = 0;
    int iirCoefItem = 0;
    int highPassItem = -1;  // -1: none
    int cutbitsItem = 0;
    int window1DItem = 0;
    int winCoefEnable = 0;
    std::string winCoefStart;
    std::string winCoefSize;
    int window2DItem = 0;
    int frameReset = 0, chirpReset = 0;
  };

  // The family uses no per-chip field: no chip index.
  CSocAdvSettingModel(const tagSOC_ADV_IDS& ids, tagRADARPARAMETER* record, int wave);

  // Also brings IIRCoef into 3..6 in the record itself.
  void Load();
  tagSTATE& State() { return m_state; }
  const tagSTATE& State() const { return m_state; }
  const tagSOC_ADV_IDS& Ids() const { return m_ids; }

  // Must bounds of the two window edits; a zero range for any other id.
  tagADV_RANGE Range(int id) const;
  bool IsEnabled(int id) const;

  void Store();

private:
  tagRADAR_WAVE_INFO& Wave() { return m_record->MULTI_WAVE_INFO.WaveInfo[m_wave]; }

  tagSOC_ADV_IDS m_ids;
  tagRADARPARAMETER* m_record;
  int m_wave;
  tagSTATE m_state;
};
