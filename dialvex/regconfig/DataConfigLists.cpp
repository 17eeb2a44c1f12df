/*
 * Fills the pane's drop-downs with the values the current chip, source and data path allow, and
 * shows the record's value in them. Each fill method gathers values in order, empties the list and
 * adds one item per value, with the value itself as item data. The lists depend on one another
 * through the record: the stored DSP interface shapes the data types, and the data type shapes the
 * 1DFFT sizes and whether raw sizes are typed. After such a change the dependent lists are
 * refilled first and selected afterwards. UpdateRawSizeMode sets the flag that SelectRawSampleSize
 * reads, so it has to run before it.
 */
#include "dialvex/regconfig/DataConfigLists.h"

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/regconfig/DataConfigContext.h"
#include "dialvex/regconfig/DataConfigIds.h"
#include "dialvex/regconfig/RegShownTexts.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"

#include <cmath>
#include <cstdlib>
#include <vector>

IDataConfigView& CDataConfigLists::View() const { return m_pane.View(); }

// Peridot is tested before the source, so its single choice holds whatever source is set. The
// order of the values matters too: the first one is the fallback when SelectDspInterface can't
// find the record's value.
void CDataConfigLists::FillDspInterfaceList() {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  std::vector<int> types;
  if (m_pane.ChipType() == RADAR_CHIP_PERIDOT) {
    types = {RADAR_DSP_OUTPUT_ADC_IO};
  } else if (c.SourceType == RADAR_SOURCE_SIMULATOR) {
    types = {RADAR_DSP_OUTPUT_ADC_IO, RADAR_DSP_OUTPUT_DSP_SPI, RADAR_DSP_OUTPUT_DSP_UART, RADAR_DSP_OUTPUT_ADC_MIPI,
             RADAR_DSP_OUTPUT_ADC_LVDS};
  } else if (c.SourceType == RADAR_SOURCE_TALON2) {
    types = {RADAR_DSP_OUTPUT_ADC_IO, RADAR_DSP_OUTPUT_DSP_SPI, RADAR_DSP_OUTPUT_DSP_UART};
    // With this source, MIPI is offered to Quartz A alone, at the end of the list, so it doesn't
    // become the fallback.
    if (m_pane.ChipType() == RADAR_CHIP_QUARTZ_A) types.push_back(RADAR_DSP_OUTPUT_ADC_MIPI);
  } else if (c.SourceType == RADAR_SOURCE_TALON4) {
    // The ADC path, where the chip has one here, goes in front of DSP SPI. Quartz B, for example,
    // gets LVDS and then DSP SPI, while a chip in neither group gets DSP SPI alone.
    if (RadarChip_IsGarnet(m_pane.ChipType()) ||
        m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV, RADAR_CHIP_ONYX_V}))
      types.push_back(RADAR_DSP_OUTPUT_ADC_IO);
    else if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C}))
      types.push_back(RADAR_DSP_OUTPUT_ADC_LVDS);
    types.push_back(RADAR_DSP_OUTPUT_DSP_SPI);
  } else {
    types = {RADAR_DSP_OUTPUT_DSP_SPI, RADAR_DSP_OUTPUT_DSP_UART};
  }
  m_pane.Lists().Reset(IDC_DATA_DSP_INTERFACE);
  for (int type : types)
    m_pane.Lists().Add(IDC_DATA_DSP_INTERFACE, QString::fromUtf8(RadarParameter_GetDspOutputTypeName(type)), type);
}

// Reads the stored DspOutputType and ChipCount, so both must be current in the record before the
// call. A change of either one can add or remove types.
void CDataConfigLists::FillDataTypeList() {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  const bool adcIo = c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO;
  const bool lvds = c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS;
  const bool oneChip = c.ChipCount == 1;
  std::vector<int> types;
  // Offers the 2DFFT only when a single chip is configured. The lambda appends to the list, so it
  // must run after the assignments that replace the list's content.
  auto twoDfftForOneChip = [&] {
    if (oneChip) types.push_back(RADAR_DATA_2DFFT);
  };
  switch (m_pane.ChipType()) {
    case RADAR_CHIP_GARNET_D:
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH:
      if (adcIo) {
        types = {RADAR_DATA_IO_RAW};
      } else {
        types = {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT};
        if (oneChip) types.insert(types.end(), {RADAR_DATA_2DFFT, RADAR_DATA_2DFFT_PEAK});
      }
      break;
    case RADAR_CHIP_QUARTZ_A:
      types = adcIo ? std::vector<int>{RADAR_DATA_IO_RAW}
                    : std::vector<int>{RADAR_DATA_DS_RAW, RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT};
      break;
    case RADAR_CHIP_QUARTZ_B:
      // LVDS puts IO raw in front of the types that every Quartz B path has. With LVDS and two
      // chips the list is IO raw, DS raw, 1DFFT; with one chip 2DFFT follows.
      if (lvds) types = {RADAR_DATA_IO_RAW};
      types.insert(types.end(), {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT});
      twoDfftForOneChip();
      break;
    case RADAR_CHIP_QUARTZ_C:
      if (lvds) {
        // Over LVDS, Quartz C offers the 2DFFT for any chip count, unlike its other paths, which
        // go through the one-chip test.
        types = {RADAR_DATA_IO_RAW, RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT, RADAR_DATA_2DFFT};
      } else {
        types = {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT};
        twoDfftForOneChip();
      }
      break;
    case RADAR_CHIP_ONYX_IV:
      types = adcIo ? std::vector<int>{RADAR_DATA_IO_RAW}
                    : std::vector<int>{RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT, RADAR_DATA_HAS_RDM};
      break;
    case RADAR_CHIP_ONYX_V:
      if (adcIo) {
        types = {RADAR_DATA_IO_RAW};
      } else {
        types = {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT};
        twoDfftForOneChip();
      }
      break;
    case RADAR_CHIP_PERIDOT:
      types = {RADAR_DATA_IO_RAW};
      break;
    // A chip not named above leaves the list empty.
    default:
      break;
  }
  m_pane.Lists().Reset(IDC_DATA_TYPE);
  for (int type : types)
    m_pane.Lists().Add(IDC_DATA_TYPE, QString::fromUtf8(RadarParameter_GetDataTypeName(type)), type);
}

// Offers sizes in rising order, so that an equal distance in SelectRawSampleSize goes to the
// smaller one, and then bounds what may be typed. Both halves depend on IIREnable and have to
// agree: with the filter on, list and bound both end at 256.
void CDataConfigLists::FillRawSampleSizeList() {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  const bool smallSizes = m_pane.ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_B,
                                        RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V});
  const bool largeSizes = RadarChip_IsSecondGeneration(m_pane.ChipType());
  m_pane.Lists().Reset(IDC_DATA_RAW_SIZE);
  auto add = [&](int size) { m_pane.Lists().Add(IDC_DATA_RAW_SIZE, QString::number(size), size); };
  if (smallSizes)
    for (int size : {8, 16, 32}) add(size);
  for (int size : {64, 128, 256}) add(size);
  if (!c.IIREnable) {
    for (int size : {512, 1024}) add(size);
    // The "All" item carries 0 as its data, which StoreRawSampleSize turns into a real sample
    // count.
    if (m_pane.ChipType() == RADAR_CHIP_ONYX_IV && c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO)
      m_pane.Lists().Add(IDC_DATA_RAW_SIZE, UiLoadString(IDS_REGTEXT_ALL), 0);
    if (largeSizes)
      for (int size : {2048, 4096}) add(size);
  }

  // The old bound goes first because a maximum of 0 below means that no new one is set; otherwise
  // the limit of the previous chip or filter setting would stay. The filter is tested before the
  // chip, so its 256 wins over 1024 and 4096.
  View().ClearBound(IDC_DATA_RAW_SIZE, DATA_MUST_MAX);
  int maximum = 0;
  if (c.IIREnable) maximum = 256;
  else if (m_pane.ChipType() == RADAR_CHIP_QUARTZ_A) maximum = 1024;
  else if (largeSizes) maximum = 4096;
  if (maximum) View().SetBound(IDC_DATA_RAW_SIZE, DATA_MUST_MAX, maximum, ControlText(CONTROL_TEXT_MAX_VALUE));
}

void CDataConfigLists::FillFFTCalcSizeList() {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  std::vector<int> sizes;
  if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV})) {
    sizes = {256, 1024};
  } else {
    sizes = {64, 128, 256};
    // The filter rules out 512 and 1024 in both branches. Without it, second generation chips get
    // them for every data type, the others for raw data only: a 1DFFT data type on such a chip
    // ends at 256.
    const bool large = RadarChip_IsSecondGeneration(m_pane.ChipType())
                           ? !c.IIREnable
                           : !c.IIREnable && RadarDataKind_IsRaw(c.DataType);
    if (large) sizes.insert(sizes.end(), {512, 1024});
  }
  m_pane.Lists().Reset(IDC_DATA_1DFFT_SIZE);
  for (int size : sizes) m_pane.Lists().Add(IDC_DATA_1DFFT_SIZE, QString::number(size), size);
}

void CDataConfigLists::Fill2DFFTCalcSizeList() {
  std::vector<int> sizes;
  if (m_pane.ChipType() == RADAR_CHIP_ONYX_IV) sizes = {64};
  else if (m_pane.ChipType() == RADAR_CHIP_QUARTZ_C) sizes = {8, 16, 32, 64, 128, 256};
  else sizes = {8, 16, 32, 64, 128};
  m_pane.Lists().Reset(IDC_DATA_2DFFT_SIZE);
  for (int size : sizes) m_pane.Lists().Add(IDC_DATA_2DFFT_SIZE, QString::number(size), size);
}

// Shows the record's size in one of two ways, as m_rawSizeWritable says. A typed size is shown
// exactly and checked against its bounds; a list that can't be typed into shows the nearest item
// instead, and the method doesn't store that item's value in the record.
void CDataConfigLists::SelectRawSampleSize() {
  const int size = m_pane.Wave().RawSampleSize;
  if (m_rawSizeWritable) {
    m_pane.SetEditInt(IDC_DATA_RAW_SIZE, size);
    View().ValidateEdit(IDC_DATA_RAW_SIZE);
    return;
  }
  const std::vector<int>& values = m_pane.ListValues(IDC_DATA_RAW_SIZE);
  if (values.empty()) return;
  size_t nearest = 0;
  // The strict comparison keeps the earlier item on a tie: 96 lies 32 from both 64 and 128, and 64
  // is selected. Widening to long long keeps the subtraction from overflowing int.
  for (size_t i = 1; i < values.size(); ++i)
    if (std::llabs(static_cast<long long>(values[i]) - size) <
        std::llabs(static_cast<long long>(values[nearest]) - size))
      nearest = i;
  m_pane.Lists().Select(IDC_DATA_RAW_SIZE, static_cast<int>(nearest));
}

// For "All", the chirp period times the clock gives ticks, rounded so that a product just under a
// whole number doesn't lose one. A period of 100 us at 50 MHz with an offset of 1000 stores 5000 -
// 1000 = 4000. The offset must therefore be in the record already.
void CDataConfigLists::StoreRawSampleSize(int value) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  // "All": every tick of the chirp after the offset.
  w.RawSampleSize =
      value == 0 ? static_cast<int>(std::lround(m_pane.Period() * m_pane.Clock())) - w.RawSampleOffset : value;
}

// Unlike SelectDataType, this doesn't copy the shown item back into the record.
void CDataConfigLists::SelectDspInterface() {
  m_pane.SelectValueOrFirst(IDC_DATA_DSP_INTERFACE, m_pane.Chip().DspOutputType);
}

void CDataConfigLists::SelectDataType() {
  if (m_pane.SelectValueOrFirst(IDC_DATA_TYPE, m_pane.Chip().DataType))
    m_pane.Chip().DataType = m_pane.Lists().SelectedData(IDC_DATA_TYPE);
}

void CDataConfigLists::Select1DFFTCalcSize() {
  m_pane.SelectValueOrFirst(IDC_DATA_1DFFT_SIZE, m_pane.Wave()._1DFFTCalcSize);
}

// Run this after a change of chip or data type and before SelectRawSampleSize, which picks its way
// of showing the size by this flag.
void CDataConfigLists::UpdateRawSizeMode() {
  m_rawSizeWritable = RadarDataKind_IsRaw(m_pane.Chip().DataType) &&
                      m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V});
  View().SetReadOnly(IDC_DATA_RAW_SIZE, !m_rawSizeWritable);
}

void CDataConfigLists::TakeRawSizeFrom1DFFT() {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  // The record is set first because SelectRawSampleSize reads the size from there.
  w.RawSampleSize = w._1DFFTCalcSize;
  SelectRawSampleSize();
  // A coefficient window as long as the transform or longer is switched off, and one that would
  // run past the end moves back to the start. With a 256 point transform, a window of 200 starting
  // at 100 ends at 300, so its start becomes 0 and it stays enabled.
  if (w._1DFFTWinCoefSize >= w._1DFFTCalcSize) w._1DFFTWinCoefEnable = 0;
  if (w._1DFFTWinCoefSize + w._1DFFTWinCoefStart > w._1DFFTCalcSize) w._1DFFTWinCoefStart = 0;
}
