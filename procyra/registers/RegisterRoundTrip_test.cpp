// Generated register lists read back by the parsers: every field the
// registers carry comes back as the record had it, for every chip type and
// package that has a parser, at its default profiles and with the shipped
// configuration file.
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/registers/GarnetRegisterParser.h"
#include "procyra/registers/RegisterParserTestUtil.h"
#include "procyra/registers/SocRegisterParser.h"

#include "commora/BaseString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Parser = void (*)(eRADAR_CHIP_TYPE, eRADAR_PACKAGE_TYPE, CPtrCtrl*, CBaseStringA*, tagRADARPARAMETER*, int);

// Both Garnet E codes share one parser. A null result fails the round trip test for that source,
// so a record whose chip has no parser cannot be skipped unnoticed.
Parser ParserOf(int chipType) {
  switch (chipType) {
    case RADAR_CHIP_GARNET_D: return ParserRegister_GarnetD;
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH: return ParserRegister_GarnetE;
    case RADAR_CHIP_QUARTZ_B: return ParserRegister_QuartzB;
    case RADAR_CHIP_QUARTZ_C: return ParserRegister_QuartzC;
    case RADAR_CHIP_ONYX_V: return ParserRegister_OnyxV;
    default: return nullptr;  // Quartz A, Onyx IV: generators without a parser
  }
}

enum Family { GARNET_D, GARNET_E, QUARTZ_B, QUARTZ_C, ONYX_V };

// Groups the chips by which wave fields their registers carry; the result is the key for
// NotCarried. The default branch would accept a code without a case, but the test calls this only
// after ParserOf has found a parser, which leaves just the two Garnet E codes for it.
Family FamilyOf(int chipType) {
  switch (chipType) {
    case RADAR_CHIP_GARNET_D: return GARNET_D;
    case RADAR_CHIP_QUARTZ_B: return QUARTZ_B;
    case RADAR_CHIP_QUARTZ_C: return QUARTZ_C;
    case RADAR_CHIP_ONYX_V: return ONYX_V;
    default: return GARNET_E;
  }
}

// A wave-0 field, read as a number, with the tolerance of its register unit.
struct Field {
  // Spelled exactly like the struct member, because WAVE_FIELD makes it from the macro argument
  // and NotCarried looks the field up by this text.
  const char* name;
  std::function<double(const tagRADAR_WAVE_INFO&)> get;
  std::function<void(tagRADAR_WAVE_INFO&)> poison;  // a value no register gives back
  bool timing;  // carried in clock ticks: one tick of rounding
};

// Makes the name, the reader and the poison from one member name. The reader widens to double so
// that integer and floating-point members go through the same comparison. The poison casts -7 back
// to the member's own type, so an unsigned member would hold the wrapped value.
#define WAVE_FIELD(f, timing)                                                                          \
  Field {                                                                                              \
    #f, [](const tagRADAR_WAVE_INFO& w) { return static_cast<double>(w.f); },                          \
        [](tagRADAR_WAVE_INFO& w) { w.f = static_cast<decltype(w.f)>(-7); }, timing                    \
  }

const std::vector<Field>& WaveFields() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. A
  // new wave field is checked for every family as soon as it is listed here, unless NotCarried
  // names it.
  static const std::vector<Field> fields = {
      WAVE_FIELD(ChirpsPerFrame, false),       WAVE_FIELD(RawSampleSize, false),
      // SamplesPerChirp is left out: the record derives it from these.
      WAVE_FIELD(RawSampleOffset, false),      WAVE_FIELD(RawSampleRate, false),
      WAVE_FIELD(_1DFFTWindowType, false),     WAVE_FIELD(_1DFFTCalcSize, false),
      WAVE_FIELD(_1DFFTOutputStartCol, false), WAVE_FIELD(_1DFFTOutputCols, false),
      WAVE_FIELD(_1DFFTOutputStartRow, false), WAVE_FIELD(_1DFFTOutputRows, false),
      WAVE_FIELD(_2DFFTWindowType, false),     WAVE_FIELD(_2DFFTCalcSize, false),
      WAVE_FIELD(_2DFFTOutputStartCol, false), WAVE_FIELD(_2DFFTOutputCols, false),
      WAVE_FIELD(_2DFFTOutputStartRow, false), WAVE_FIELD(_2DFFTOutputRows, false),
      WAVE_FIELD(ChirpStartTimeUS, true),      WAVE_FIELD(ChirpUpTimeUS, true),
      WAVE_FIELD(ChirpDownTimeUS, true),       WAVE_FIELD(ChirpStopTimeUS, true),
      WAVE_FIELD(FramePreTimeUS, true),        WAVE_FIELD(FrameNOPTimeUS, true),
      WAVE_FIELD(Frame2PDTimeUS, true),
  };
  return fields;
}

// Why a family's registers do not carry a field of this record (null:
// they carry it).
const char* NotCarried(Family family, const std::string& field, const tagRADARPARAMETER& r) {
  // Exceptions that hold whatever the record contains. A key that matches no listed field has no
  // effect: the field is then compared and the test fails, rather than the field being skipped.
  static const std::map<std::pair<Family, std::string>, const char*> fields = {
      {{GARNET_D, "_1DFFTOutputStartRow"}, "Garnet D has no range-FFT row window"},
      {{GARNET_D, "_1DFFTOutputRows"}, "Garnet D has no range-FFT row window"},
      {{GARNET_D, "_2DFFTWindowType"}, "Garnet D has no Doppler window register"},
      {{GARNET_D, "_2DFFTOutputStartCol"}, "Garnet D has no Doppler output window"},
      {{GARNET_D, "_2DFFTOutputCols"}, "Garnet D has no Doppler output window (r0D holds its input columns)"},
      {{GARNET_D, "_2DFFTOutputStartRow"}, "Garnet D has no Doppler output window"},
      {{GARNET_D, "_2DFFTOutputRows"}, "Garnet D has no Doppler output window"},
      {{QUARTZ_B, "Frame2PDTimeUS"}, "the sequencer chips have no power-down count"},
      {{QUARTZ_C, "Frame2PDTimeUS"}, "the sequencer chips have no power-down count"},
      {{ONYX_V, "Frame2PDTimeUS"}, "the sequencer chips have no power-down count"},
  };
  auto found = fields.find({family, field});
  if (found != fields.end()) return found->second;
  const int type = r.CHIPCONFIGINFO.DataType;
  // This exception depends on the record: the same Garnet D field is compared for the three data
  // types named here and skipped for the others, where the register holds a different count.
  if (family == GARNET_D && field == "_2DFFTCalcSize" && type != RADAR_DATA_2DFFT && type != RADAR_DATA_2DFFT_PEAK &&
      type != RADAR_DATA_HAS_RDM)
    return "Garnet D writes the Doppler size only for data with a Doppler step (else r0E holds the chirp count)";
  return nullptr;
}

// One record to test. make receives a record that has already been through Init and may replace
// any of it, the chip type included; name appears in the failure trace.
struct Source {
  std::string name;
  std::function<void(tagRADARPARAMETER*)> make;
};

std::vector<Source> Sources() {
  std::vector<Source> out;
  // Six chip types with three packages each give 18 records. The lambda copies chip and package
  // because it runs only after these loops have ended.
  for (int chip : {RADAR_CHIP_GARNET_D, RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_B,
                   RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V})
    for (int package : {RADAR_PACKAGE_NORMAL, RADAR_PACKAGE_AIP, RADAR_PACKAGE_ECO_QFN})
      out.push_back({"init record, chip " + std::to_string(chip) + " package " + std::to_string(package),
                     [chip, package](tagRADARPARAMETER* p) {
                       p->CHIPCONFIGINFO.ChipType = chip;
                       p->CHIPCONFIGINFO.PackageType = package;
                       // Powers and gains are later compared for exact equality, so they start
                       // from the defaults of this chip and package instead of what Init left for
                       // its own chip type.
                       p->CHIPCONFIGINFO.TxPOutdBm[0][0] = GetDefaultTxGainPOutdBm(RadarChipType(chip),
                                                                                   RadarPackageType(package));
                       // Sets every receive channel of chip 0, so it does not matter which of them
                       // RxChannelBit selects.
                       for (double& g : p->CHIPCONFIGINFO.RxGaindB[0])
                         g = GetDefaultRxGainGaindB(RadarChipType(chip), RadarPackageType(package));
                     }});
  out.push_back({"Garnet D TALON", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_TALON(p, 24000, 24250, 1);
                 }});
  out.push_back({"Garnet D ANVIL", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ANVIL(p, 24000, 24250, 2);
                 }});
  out.push_back({"Garnet D ZMR", [](tagRADARPARAMETER* p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ZMR(p); }});
  // Two chips, three packages and three profiles add another 18 records.
  for (auto chip : {RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH})
    for (auto package : {RADAR_PACKAGE_NORMAL, RADAR_PACKAGE_AIP, RADAR_PACKAGE_ECO_QFN}) {
      const std::string tag = " chip " + std::to_string(chip) + " package " + std::to_string(package);
      out.push_back({"Garnet E TALON" + tag, [chip, package](tagRADARPARAMETER* p) {
                       VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_TALON(p, chip, package, 24000, 24250, 1);
                     }});
      out.push_back({"Garnet E ANVIL" + tag, [chip, package](tagRADARPARAMETER* p) {
                       VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_ANVIL(p, chip, package, 24000, 24250, 2);
                     }});
      out.push_back({"Garnet E JNRT68" + tag, [chip, package](tagRADARPARAMETER* p) {
                       VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_JNRT68(p, chip, package, 24000, 24250);
                     }});
    }
  out.push_back({"Garnet E HXD482C", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_HXD482C(p, 24000, 24250);
                 }});
  out.push_back({"Onyx V TALON", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_TALON(p, 60000, 64000, 5);
                 }});
  out.push_back({"Onyx V ANVIL", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_ANVIL(p, 60000, 64000, 5);
                 }});
  out.push_back({"Onyx V daughter board", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_DaughterBoard(p, 60000, 64000, 5, 115200);
                 }});
  out.push_back({"Quartz B ANVIL SPI", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_ANVIL_SPI(p, 60000, 64000, 1);
                 }});
  out.push_back({"Quartz B TALON SPI", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_SPI(p, 60000, 64000, 2);
                 }});
  out.push_back({"Quartz B TALON LVDS", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(p, 60000, 64000, 1);
                 }});
  out.push_back({"Quartz C TALON", [](tagRADARPARAMETER* p) {
                   VRX_Interface_RadarParameter_SetDefaultProfile_QuartzC_TALON_Test(p, 60000, 64000, 1);
                 }});
  out.push_back({"shipped configuration", [](tagRADARPARAMETER* p) {
                   const std::string path = VRX_SHIPPED_CONFIG;
                   // A failed ASSERT_EQ returns from this lambda only, not from the test that
                   // called it. It also needs a function that returns void, which the lambda is.
                   ASSERT_EQ(VRX_Interface_RadarParameter_LoadFromFile(Utf8ToWide(path.c_str()).c_str(), p), 1);
                 }});
  return out;
}

// Per chip: the TX power and RX gain of every channel and the wave fields,
// parsed back into an Init record whose fields were first set to values no
// register gives back.
TEST(RegisterRoundTrip, ParsedListsGiveBackEveryFieldTheRegistersCarry) {
  // Counts chips, not sources: a source with two used chips adds two.
  int checked = 0;
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    auto record = regtest::InitRecord(RADAR_CHIP_GARNET_D);
    source.make(record.get());
    // A reference into the record that make has just filled, so the chip type read from here on is
    // that of the source and not the GARNET_D passed to Init above.
    const tagRADAR_CHIP_CONFIG_INFO& c = record->CHIPCONFIGINFO;
    const Parser parse = ParserOf(c.ChipType);
    ASSERT_NE(parse, nullptr) << "chip type " << c.ChipType;
    const Family family = FamilyOf(c.ChipType);
    const auto chipType = RadarChipType(c.ChipType);
    const auto package = RadarPackageType(c.PackageType);
    // The generator clamps a private copy, so record keeps the values that were asked for. The
    // comparisons below therefore also fail when a source asks for something the registers cannot
    // hold exactly.
    VRX_Interface_RadarParameter_UpdateRegister(record.get(), nullptr, nullptr);
    const double tick = RegParser_TickTimeUS(c.ChipType);
    const tagRADAR_WAVE_INFO& wave = record->MULTI_WAVE_INFO.WaveInfo[0];
    // A used chip without an address has empty lists and would stop the test at the count check
    // below.
    for (int chip = 0; chip < RegGen_UsedChipCount(record.get()); ++chip) {
      SCOPED_TRACE("chip " + std::to_string(chip));
      CPtrArrayCtrl list;
      // The parser gets the segments joined in their order, so a register written in two segments
      // appears twice, with the later segment's write behind the earlier one.
      regtest::AllSegments(record.get(), chip, &list);
      ASSERT_GT(list.GetCount(), 0);
      auto back = regtest::InitRecord(c.ChipType);
      tagRADAR_CHIP_CONFIG_INFO& bc = back->CHIPCONFIGINFO;
      // Marks every channel of this chip, so a channel that the parser leaves out shows up as -99
      // in the comparison instead of passing on a default that happens to match.
      for (double& v : bc.TxPOutdBm[chip]) v = -99;
      for (double& v : bc.RxGaindB[chip]) v = -99;
      for (const Field& f : WaveFields()) f.poison(back->MULTI_WAVE_INFO.WaveInfo[0]);
      CBaseStringA report;
      // The parser is given only the list, the chip and package types and the chip index. With the
      // target fields poisoned first, a match must come from the register values.
      parse(chipType, package, &list, &report, back.get(), chip);

      const int txChannels = RadarParameter_GetChipTypeTxChannels(c.ChipType);
      const int rxChannels = RadarParameter_GetChipTypeRxChannels(c.ChipType);
      for (int k = 0; k < txChannels; ++k)
        if (c.TxChannelBit[chip] >> k & 1) {
          EXPECT_EQ(bc.TxPOutdBm[chip][k], c.TxPOutdBm[chip][k]) << "TX " << k << "\n" << report.GetString();
        }
      for (int k = 0; k < rxChannels; ++k)
        if (c.RxChannelBit[chip] >> k & 1) {
          EXPECT_EQ(bc.RxGaindB[chip][k], c.RxGaindB[chip][k]) << "RX " << k << "\n" << report.GetString();
        }
      for (const Field& f : WaveFields()) {
        if (NotCarried(family, f.name, *record)) continue;
        // Timing fields are in microseconds and may differ by one tick or by 1.0, whichever is
        // larger. For the other fields the tolerance is 0, which demands equality.
        EXPECT_NEAR(f.get(back->MULTI_WAVE_INFO.WaveInfo[0]), f.get(wave), f.timing ? std::max(tick, 1.0) : 0)
            << f.name;
      }
      ++checked;
    }
  }
  // A source whose chip count is 0 runs no comparison and fails nothing by itself. The sources
  // number 48, so this floor keeps the test from passing when many of them are empty.
  EXPECT_GT(checked, 40);
}

}  // namespace
