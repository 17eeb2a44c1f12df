// The Data Output pane's template, control ids and string table entries.
#pragma once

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
