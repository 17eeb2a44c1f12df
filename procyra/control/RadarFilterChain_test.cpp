/*
 * Checks the data-filter choice as a table of records and the built chain by the names of each
 * filter's outputs. No data is pushed through; the stages only take part in linking. The chain
 * fixture plays a build that has every filter, and single tests set members to null to imitate a
 * smaller one. Each case fills a record from the defaults, changes the fields it is about, then
 * chooses or builds and compares.
 */
#include "procyra/control/RadarFilterChain.h"

#include "procyra/flow/BaseDataFollowPushOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the choice table: the six record fields the chooser reads, in the order driver type,
// data type, DSP output, chip, BIST flag and vital-sign version, then the expected kind.
struct ChoiceCase {
  int driver, data, dsp, chip, bist, vs;
  eRADAR_DATA_FILTER_KIND expect;
};

constexpr int kGD = RADAR_CHIP_GARNET_D, kGE = RADAR_CHIP_GARNET_E, kGEH = RADAR_CHIP_GARNET_EH,
              kQA = RADAR_CHIP_QUARTZ_A, kQB = RADAR_CHIP_QUARTZ_B, kQC = RADAR_CHIP_QUARTZ_C,
              kO4 = RADAR_CHIP_ONYX_IV, kO5 = RADAR_CHIP_ONYX_V, kMal = RADAR_CHIP_MALACHITE_2VA;
constexpr int kIo = RADAR_DSP_OUTPUT_ADC_IO, kLvds = RADAR_DSP_OUTPUT_ADC_LVDS, kSpi = RADAR_DSP_OUTPUT_DSP_SPI;

// A stage that shows its outputs.
class Stage : public CBaseDataFollowPushOutput {
public:
  explicit Stage(const std::string& name) { SetName(name.c_str()); }
  // The body can stay empty because the tests look at links and never at data.
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  // Names come back in the order the outputs were added, so comparing two lists also checks the
  // order of linking.
  std::vector<std::string> Outputs() const {
    std::vector<std::string> names;
    for (int i = 0; i < GetOutputCount(); ++i) names.push_back(GetOutput(i)->GetName());
    return names;
  }
};

using Names = std::vector<std::string>;

// Every filter of a full build, with the members pointing at them.
struct Chain {
  Stage source{"Source"}, net{"Net"}, mod{"MOD"}, zmr{"ZMR"}, abd{"ABD"}, vs0a{"VS0A"}, vs0b{"VS0B"},
      chirp{"Chirp"};
  // Held by pointer so that a stage keeps its address when the vector grows; the members store
  // plain pointers to these stages.
  std::vector<std::unique_ptr<Stage>> data;
  tagRADAR_FILTER_CHAIN_MEMBERS m;
  Chain() {
    m.source = &source;
    m.netOutput = &net;
    m.mod = &mod;
    m.zmr = &zmr;
    m.abd = &abd;
    m.vs0a = &vs0a;
    m.vs0b = &vs0b;
    m.chirpOutput = &chirp;
    // Stages are pushed in kind order, so the index in the vector equals the kind's value. Data()
    // depends on this.
    for (int k = 0; k < RADAR_DATA_FILTER_KIND_COUNT; ++k) {
      data.push_back(std::make_unique<Stage>(RadarFilterChain_GetKindName(k)));
      m.dataFilters[k] = data.back().get();
    }
  }
  // Runs before any member is destroyed, so the links are taken apart while every stage they point
  // to still exists.
  ~Chain() { source.RemoveAllOutput(); }
  Stage& Data(eRADAR_DATA_FILTER_KIND k) { return *data[static_cast<size_t>(k)]; }
};

void Record(tagRADARPARAMETER* p, int driver, int data, int chip) {
  // The defaults go in first, or they would overwrite the fields set below.
  VRX_Interface_RadarParameter_Init(p);
  p->CHIPCONFIGINFO.DriverType = driver;
  p->CHIPCONFIGINFO.DataType = data;
  p->CHIPCONFIGINFO.ChipType = chip;
  p->CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  // Keeps the network output out of the chain unless a test switches it on.
  p->NETDATA.EnableOutput = 0;
}

}  // namespace

TEST(RadarFilterChainChoice, DriverDataOutputAndChipChooseTheDataFilter) {
  // The rows write driver and data types as plain numbers. In the second row, driver 0 and data 0
  // lead to the io_raw rules, the IO output to the ADC branch, and Quartz B with BIST 1 to the
  // BIST filter.
  const ChoiceCase cases[] = {
      // io_raw by output interface
      {0, 0, kIo, kO5, 1, 0, RADAR_DATA_FILTER_ONYXV_RAW},  // BIST flag does not win over the Onyx V raw filter
      {0, 0, kIo, kQB, 1, 0, RADAR_DATA_FILTER_BIST},
      {0, 0, kIo, kO4, 1, 0, RADAR_DATA_FILTER_BIST},
      {0, 0, kIo, kQC, 1, 0, RADAR_DATA_FILTER_BIST},
      {0, 0, kIo, kQA, 1, 0, RADAR_DATA_FILTER_RAW},
      {0, 0, kIo, kQB, 0, 0, RADAR_DATA_FILTER_RAW},
      {0, 0, kLvds, kQB, 0, 0, RADAR_DATA_FILTER_QUARTZB_1DFFT},
      {0, 0, kLvds, kQC, 0, 0, RADAR_DATA_FILTER_QUARTZC_1DFFT},
      {0, 0, kLvds, kGD, 0, 0, RADAR_DATA_FILTER_RAW},
      {0, 0, kSpi, kQA, 0, 0, RADAR_DATA_FILTER_QUARTZA},  // falls through to the ds_raw rules
      {1, 0, kSpi, kGE, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
      {0, 0, 0, kO4, 0, 0, RADAR_DATA_FILTER_RAW},
      // ds_raw
      {0, 1, kIo, kQA, 0, 0, RADAR_DATA_FILTER_QUARTZA},
      {0, 1, kIo, kGD, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
      {0, 1, kIo, kGEH, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
      {0, 1, kIo, kO5, 0, 0, RADAR_DATA_FILTER_ONYXV_1DFFT},
      {0, 1, kIo, kQB, 0, 0, RADAR_DATA_FILTER_QUARTZB_1DFFT},
      {0, 1, kIo, kQC, 0, 0, RADAR_DATA_FILTER_QUARTZC_1DFFT},
      {0, 1, kIo, kO4, 0, 0, RADAR_DATA_FILTER_RAW},
      {0, 1, kIo, kMal, 0, 0, RADAR_DATA_FILTER_RAW},
      // range and range-Doppler data
      {0, 2, 0, kO5, 0, 0, RADAR_DATA_FILTER_ONYXV_1DFFT},
      {0, 2, 0, kQB, 0, 0, RADAR_DATA_FILTER_QUARTZB_1DFFT},
      {0, 2, 0, kQC, 0, 0, RADAR_DATA_FILTER_QUARTZC_1DFFT},
      {0, 2, 0, kQA, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
      {0, 3, 0, kO5, 0, 0, RADAR_DATA_FILTER_ONYXV_2DFFT},
      {0, 3, 0, kQB, 0, 0, RADAR_DATA_FILTER_QUARTZB_2DFFT},
      {0, 3, 0, kQC, 0, 0, RADAR_DATA_FILTER_QUARTZC_2DFFT},
      {0, 3, 0, kGD, 0, 0, RADAR_DATA_FILTER_GARNET_2DFFT},
      {0, 4, 0, kQB, 0, 0, RADAR_DATA_FILTER_GARNET_2DFFT_PEAK},
      // host-assisted kinds
      {0, 5, 0, kO4, 0, 0, RADAR_DATA_FILTER_ONYXIV},
      {0, 6, 0, kO4, 0, 0, RADAR_DATA_FILTER_ONYXIV},
      {0, 7, 0, kQA, 0, 0, RADAR_DATA_FILTER_QUARTZA},
      {0, 5, 0, kQB, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
      {0, 9, 0, kQB, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
      {0, -1, 0, kO4, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
      // on-board results
      {10, 2, 0, kGD, 0, 0, RADAR_DATA_FILTER_ZTG},
      {11, 2, 0, kGD, 0, 0, RADAR_DATA_FILTER_VS0A},
      {11, 2, 0, kGD, 0, 1, RADAR_DATA_FILTER_VS0B},
      {11, 2, 0, kGD, 0, 2, RADAR_DATA_FILTER_VS10},
      {11, 2, 0, kGD, 0, 7, RADAR_DATA_FILTER_VS0A},
      {12, 2, 0, kGD, 0, 0, RADAR_DATA_FILTER_ABD},
      {13, 2, 0, kGD, 0, 0, RADAR_DATA_FILTER_GR},
      {100, 3, 0, kO5, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
      {2, 3, 0, kO5, 0, 0, RADAR_DATA_FILTER_GARNET_1DFFT},
  };
  tagRADARPARAMETER p;
  for (const ChoiceCase& c : cases) {
    Record(&p, c.driver, c.data, c.chip);
    p.CHIPCONFIGINFO.DspOutputType = c.dsp;
    p.CHIPCONFIGINFO.BistData = c.bist;
    p.VITALSIGN.Version = c.vs;
    // Compares names instead of enumeration values so that a failure prints readable text. One
    // side is a std::string, which makes this a comparison of contents and not of pointers.
    EXPECT_EQ(RadarFilterChain_GetKindName(RadarFilterChain_ChooseDataFilter(&p)),
              std::string(RadarFilterChain_GetKindName(c.expect)))
        << "driver " << c.driver << " data " << c.data << " output " << c.dsp << " chip 0x" << std::hex << c.chip
        << std::dec << " bist " << c.bist << " vs " << c.vs;
  }
}

// The record stays at transfer driver, 1D FFT data and Garnet D, so the data filter is
// Garnet_1DFFT in every case. What varies is the source type, the network switch, the enable flags
// with their types, and the listener count.
TEST(RadarFilterChainBuild, ChipDataChainHangsProcessAndOutputFiltersBehindTheDataFilter) {
  struct Case {
    const char* name;
    int sourceType, netEnable, od, odType, abd, vs, vsVersion, chirpListeners;
    Names sourceOutputs, dataOutputs;
  };
  // In the first row, detector type 1 gives MOD, version 1 gives VS0B and one listener gives the
  // chirp output. The expected order is the order of the Link calls in the build.
  const Case cases[] = {
      {"everything", 1, 1, 1, 1, 1, 1, 1, 1, {"Net", "Garnet_1DFFT"}, {"MOD", "ABD", "VS0B", "Chirp"}},
      {"RVA detector is MOD", 1, 0, 1, 0, 0, 1, 0, 0, {"Garnet_1DFFT"}, {"MOD", "VS0A"}},
      {"ZMR detector", 1, 0, 1, 2, 0, 1, 2, 0, {"Garnet_1DFFT"}, {"ZMR", "VS0A"}},
      {"ZTG detector adds no process filter", 1, 0, 1, 3, 0, 0, 0, 0, {"Garnet_1DFFT"}, {}},
      {"detector type without the enable", 1, 0, 0, 1, 0, 0, 0, 0, {"Garnet_1DFFT"}, {}},
      {"network client never re-serves", 6, 1, 0, 0, 0, 0, 0, 0, {"Garnet_1DFFT"}, {}},
      {"no chirp listener no chirp output", 1, 0, 0, 0, 1, 0, 0, 0, {"Garnet_1DFFT"}, {"ABD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain;
    tagRADARPARAMETER p;
    Record(&p, RADAR_DRIVER_TRANSFER, RADAR_DATA_1DFFT, kGD);
    // Replaces the serial source set by Record. With source type 6 the network output must stay
    // away even though EnableOutput is 1.
    p.CHIPCONFIGINFO.SourceType = c.sourceType;
    p.NETDATA.EnableOutput = c.netEnable;
    p.OBJECTDETECT.ObjectDetectType = c.odType;
    p.VITALSIGN.Version = c.vsVersion;
    chain.m.objectDetectEnable = c.od;
    chain.m.abdEnable = c.abd;
    chain.m.vitalSignEnable = c.vs;
    chain.m.chirpOutputListenerCount = c.chirpListeners;
    RadarFilterChain_Build(&p, chain.m);
    EXPECT_EQ(chain.source.Outputs(), c.sourceOutputs);
    EXPECT_EQ(chain.Data(RADAR_DATA_FILTER_GARNET_1DFFT).Outputs(), c.dataOutputs);
  }
}

TEST(RadarFilterChainBuild, ResultDriversFeedOneResultFilterAndOtherDriversNothing) {
  struct Case {
    int driver, vsVersion;
    Names sourceOutputs;
  };
  const Case cases[] = {
      {10, 0, {"Net", "ZTG"}}, {11, 1, {"Net", "VS0B"}}, {11, 2, {"Net", "VS10"}}, {11, 9, {"Net", "VS0A"}},
      {12, 0, {"Net", "ABD"}}, {13, 0, {"Net", "GR"}},   {100, 0, {"Net"}},         {5, 0, {"Net"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("driver " + std::to_string(c.driver));
    Chain chain;
    tagRADARPARAMETER p;
    Record(&p, c.driver, RADAR_DATA_1DFFT, kGD);
    p.NETDATA.EnableOutput = 1;
    p.VITALSIGN.Version = c.vsVersion;
    // All process filters are requested on purpose: a result driver must ignore these flags and
    // the listener count.
    chain.m.objectDetectEnable = chain.m.abdEnable = chain.m.vitalSignEnable = 1;
    chain.m.chirpOutputListenerCount = 1;
    RadarFilterChain_Build(&p, chain.m);
    EXPECT_EQ(chain.source.Outputs(), c.sourceOutputs);
    // Covers the linked result filter as well as the idle ones, since nothing may hang behind a
    // result filter.
    for (auto& d : chain.data) EXPECT_TRUE(d->Outputs().empty()) << d->GetName();
  }
  // A debug driver has no data filter in the chain, but the data-filter
  // exports still address the Garnet range-FFT filter.
  Chain chain;
  tagRADARPARAMETER p;
  // With a chip-data driver this record would choose OnyxV_2DFFT, so getting the Garnet filter
  // shows that the driver type is looked at first.
  Record(&p, RADAR_DRIVER_DEBUG, RADAR_DATA_2DFFT, kO5);
  EXPECT_EQ(RadarFilterChain_GetCurrentDataFilter(&p, chain.m), &chain.Data(RADAR_DATA_FILTER_GARNET_1DFFT));
}

TEST(RadarFilterChainBuild, RebuildTakesThePreviousChainApartAndMissingFiltersAreLeftOut) {
  Chain chain;
  tagRADARPARAMETER p;
  Record(&p, RADAR_DRIVER_TRANSFER, RADAR_DATA_2DFFT, kQB);
  chain.m.objectDetectEnable = 1;
  p.OBJECTDETECT.ObjectDetectType = RADAR_OBJECT_DETECT_MOD;
  RadarFilterChain_Build(&p, chain.m);
  // With EnableOutput left at 0, the data filter is the source's only output.
  EXPECT_EQ(chain.source.Outputs(), Names{"QuartzB_2DFFT"});
  EXPECT_EQ(chain.Data(RADAR_DATA_FILTER_QUARTZB_2DFFT).Outputs(), Names{"MOD"});

  // Quartz B range data without its filter in this build: the Garnet filter stands in.
  p.CHIPCONFIGINFO.DataType = RADAR_DATA_1DFFT;
  chain.m.dataFilters[RADAR_DATA_FILTER_QUARTZB_1DFFT] = nullptr;
  // Detection stays enabled with type MOD, so the build does reach the link to this filter and has
  // to cope with null.
  chain.m.mod = nullptr;
  RadarFilterChain_Build(&p, chain.m);
  EXPECT_EQ(chain.source.Outputs(), Names{"Garnet_1DFFT"});
  // This filter had MOD behind it and is not in the new chain. Its empty list shows that taking
  // the chain apart reaches past the source.
  EXPECT_TRUE(chain.Data(RADAR_DATA_FILTER_QUARTZB_2DFFT).Outputs().empty());
  EXPECT_TRUE(chain.Data(RADAR_DATA_FILTER_GARNET_1DFFT).Outputs().empty());
}
