/*
 * Feeds small hand-filled complex maps through CObjectDetect and checks the targets, energy maps
 * and gesture callbacks that come out. A test first edits the global gRadarParameter, then calls
 * SetUpDetector, which reads that record, then places cells with Put and runs DetectFrame. Results
 * come back through listeners, so a frame that is refused differs from a frame with no target: the
 * first leaves no entry, the second an empty list. Expected values are worked out by hand from
 * row, column and amplitude.
 */
#include "procyra/processing/ObjectDetect.h"

#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

constexpr double kDeg = 57.29577951308232;

// Unused entries are marked by a negative channel and skipped wherever they stand, so pairs after
// a gap are kept and the order stays. The table must have RADAR_MAX_ANGLE_PAIR_COUNT entries,
// because all of them are read.
std::vector<tagMOD_ANGLE_PAIR> PairsOf(const tagRADAR_ANGLE_PAIR_INFO* table) {
  std::vector<tagMOD_ANGLE_PAIR> pairs;
  for (int i = 0; i < RADAR_MAX_ANGLE_PAIR_COUNT; ++i)
    if (table[i].ChannelA >= 0 && table[i].ChannelB >= 0)
      pairs.push_back({table[i].ChannelA, table[i].ChannelB, table[i].PhaseInvert, table[i].Coefficient});
  return pairs;
}

// The default board: Garnet D, one chip, two receive channels, D = 32, K = 64.
class ObjectDetectTest : public ::testing::Test {
protected:
  // Changes to gRadarParameter must come before this call, since resolutions and angle pairs are
  // read from it here. Put must come after it, since the maps get their size here.
  void SetUpDetector(const CPtrCtrl* horzBounds = nullptr) {
    rangeRes = RadarParameter_GetRangeResolution(&gRadarParameter, -1);
    velRes = RadarParameter_GetVelocityResolution(&gRadarParameter, -1);
    detector.SetResolutions(rangeRes, velRes);
    detector.Setup(PairsOf(gRadarParameter.OBJECTDETECT.HorzAngleInfo),
                   PairsOf(gRadarParameter.OBJECTDETECT.VertAngleInfo), horzBounds, nullptr);
    detector.ObjectDetectListeners().AddListener(&targets, 0);
    maps[0].Init(32, 64, 1);
    maps[1].Init(32, 64, 1);
  }
  // The row is the speed bin, with row 16 of 32 standing for zero speed, and the column is the
  // range bin. Power is the squared amplitude, so 100 gives 10000, or 40 dB.
  void Put(int channel, int row, int col, std::complex<double> z) { maps[channel].SetOneValue(row, col, z.real(), z.imag()); }

  // Declared first, so it is constructed before the detector.
  DefaultRecord record;
  CObjectDetect detector;
  TargetCollector targets;
  CComplexMat maps[2];
  double rangeRes = 0, velRes = 0;
};

// Row 20 is 4 bins above the zero-speed row 16, hence 4 x velRes. Channel 1 leads by 0.5 rad, so
// zA conj(zB) has phase -0.5, and asin(-0.5 x 0.299586) is -0.15036 rad, or -8.6149 degrees.
TEST_F(ObjectDetectTest, StrongestCellReportsRangeSpeedAngleAndPower) {
  SetUpDetector();
  const double k = gRadarParameter.OBJECTDETECT.HorzAngleInfo[0].Coefficient;
  ASSERT_NEAR(k, 0.299586, 1e-6);
  Put(0, 20, 10, 100.0);
  Put(1, 20, 10, std::polar(100.0, 0.5));
  detector.DetectFrame(7, maps, 2);

  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame, 7u);
  ASSERT_EQ(frames[0].targets.size(), 1u);
  const tagRADAR_OBJECT_DISPLAY_INFO& t = frames[0].targets[0];
  EXPECT_EQ(t.id, 0);
  EXPECT_DOUBLE_EQ(t.rangeIndex, 10.0);
  EXPECT_NEAR(t.range, 10.0 * rangeRes, 1e-12);
  EXPECT_NEAR(t.velocity, 4.0 * velRes, 1e-12);
  EXPECT_NEAR(t.horzAngle, std::asin(-0.5 * k) * kDeg, 1e-9);
  EXPECT_NEAR(t.horzAngle, -8.6149, 1e-3);
  EXPECT_DOUBLE_EQ(t.vertAngle, 0.0);
  EXPECT_NEAR(t.power, 40.0, 1e-9);
  EXPECT_EQ(t.kind, 0u);
  EXPECT_EQ(detector.GetEnergyAreas().GetAreaCount(), 1);  // ObjectMinEnergy 25
}

class GestureValues : public IRadarGestureRecognizeListener {
public:
  void OnRadarGestureRecognizeResult(int g, int c, double angle, double distance, double, double, uint64_t) override {
    calls.push_back({double(g), double(c), angle, distance});
  }
  // One entry per callback, in the order g, c, angle, distance; the tests index it by position.
  std::vector<std::vector<double>> calls;
};

TEST_F(ObjectDetectTest, TheStrongestCellFeedsTheGestureRecogniser) {
  SetUpDetector();
  GestureValues gestures;
  detector.Gesture().Listeners().AddListener(&gestures, 0);
  Put(0, 20, 10, 100.0);
  Put(1, 20, 10, std::polar(100.0, 0.5));
  detector.DetectFrame(1, maps, 2);
  ASSERT_EQ(gestures.calls.size(), 1u);
  EXPECT_EQ(gestures.calls[0][0], 0.0);
  // The recogniser must get the same angle and range that the target list reports for this cell.
  EXPECT_NEAR(gestures.calls[0][2], targets.Frames()[0].targets[0].horzAngle, 1e-9);
  EXPECT_NEAR(gestures.calls[0][3], 10.0 * rangeRes, 1e-12);
  // Without an object-detect listener nothing is searched, so no gesture frame either.
  detector.ObjectDetectListeners().DelListener(&targets);
  detector.DetectFrame(2, maps, 2);
  EXPECT_EQ(gestures.calls.size(), 1u);
}

// Map column 12 plus the start column 3 gives range index 15: the maps begin at the start column,
// while reported ranges count from bin 0. Row 16 gives zero speed.
TEST_F(ObjectDetectTest, RangeIndexIncludesTheStartColumn) {
  gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputStartCol = 3;
  SetUpDetector();
  Put(0, 16, 12, 50.0);
  Put(1, 16, 12, 50.0);
  detector.DetectFrame(1, maps, 2);
  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 15.0);
  EXPECT_NEAR(frames[0].targets[0].range, 15.0 * rangeRes, 1e-12);
  EXPECT_NEAR(frames[0].targets[0].velocity, 0.0, 1e-12);
}

// The only cell that is not zero comes out at 0 dB and so gives no target, yet the listener still
// hears about the frame.
TEST_F(ObjectDetectTest, EmptyFrameStillDeliversAnEmptyList) {
  SetUpDetector();
  Put(0, 3, 20, 0.5);  // power 0.25: below 1, so 0 dB
  detector.DetectFrame(1, maps, 2);
  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].targets.empty());
  EXPECT_DOUBLE_EQ(detector.GetMaxDbMap().GetOneValue(3, 20).re, 0.0);
}

TEST_F(ObjectDetectTest, WrongMapCountOrSizeIsIgnored) {
  SetUpDetector();
  Put(0, 20, 10, 100.0);
  detector.DetectFrame(1, maps, 1);
  // The count exceeds the two maps that exist, so it has to be refused before any map is read.
  detector.DetectFrame(2, maps, 3);
  detector.DetectFrame(3, nullptr, 2);
  CComplexMat small[2] = {CComplexMat(16, 64, 1), CComplexMat(16, 64, 1)};
  detector.DetectFrame(4, small, 2);
  // Not even an empty list is delivered for a refused frame.
  EXPECT_TRUE(targets.Frames().empty());
}

// With the minimum above the maximum the gate holds no column. The strong cell sits at column 30,
// between the two limits, so a detector that swapped them to 20..40 would report it and fail here.
TEST_F(ObjectDetectTest, AnEmptyGateStillReportsEveryFrame) {
  gRadarParameter.OBJECTDETECT.RangeGateMin = 40;
  gRadarParameter.OBJECTDETECT.RangeGateMax = 20;
  SetUpDetector();
  Put(0, 20, 30, 100.0);
  Put(1, 20, 30, 100.0);
  detector.DetectFrame(1, maps, 2);
  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].targets.empty());
}

// Column 4 is just below the gate and has 60 dB against 20 dB at column 30. The weaker cell must
// win, which shows that the gate applies before the maximum is chosen. Row 18 gives 2 x velRes.
TEST_F(ObjectDetectTest, CellsOutsideTheGateAreNotReported) {
  SetUpDetector();  // gate 5..63
  Put(0, 20, 4, 1000.0);
  Put(1, 20, 4, 1000.0);
  Put(0, 18, 30, 10.0);
  Put(1, 18, 30, 10.0);
  detector.DetectFrame(1, maps, 2);
  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 30.0);
  EXPECT_NEAR(frames[0].targets[0].velocity, 2.0 * velRes, 1e-12);
}

// A purely real or purely imaginary cross product still has a phase: the
// angle follows it instead of falling to 0 (both phase methods alike).
TEST_F(ObjectDetectTest, PhaseOfRealOrImaginaryCrossProducts) {
  struct Case {
    const char* name;
    int method;
    int invert;
    std::complex<double> b;  // channel 1; channel 0 is 100
    double phase;            // expected phase of zA conj(zB)
  } cases[] = {
      {"imaginary, strongest cell", 0, 0, std::complex<double>(0, -100), M_PI / 2},
      {"negative real, strongest cell", 0, 0, -100.0, M_PI},
      {"imaginary, averaged", 1, 0, std::complex<double>(0, 100), -M_PI / 2},
      {"negative real, averaged", 1, 0, -100.0, M_PI},
      {"inverted channel B", 0, 1, -100.0, 0.0},
      {"inverted general phase", 0, 1, std::polar(100.0, 0.5), -0.5 + M_PI},
  };
  // The record is initialised again for each case, so the method and inversion of one case do not
  // reach the next, and each case gets its own detector and collector.
  for (const Case& c : cases) {
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.OBJECTDETECT.AngleCalcType = c.method;
    gRadarParameter.OBJECTDETECT.HorzAngleInfo[0].PhaseInvert = c.invert;
    CObjectDetect d;
    TargetCollector got;
    d.SetResolutions(0.1, 0.1);
    d.Setup(PairsOf(gRadarParameter.OBJECTDETECT.HorzAngleInfo), {}, nullptr, nullptr);
    d.ObjectDetectListeners().AddListener(&got, 0);
    CComplexMat m[2] = {CComplexMat(32, 64, 1), CComplexMat(32, 64, 1)};
    m[0].SetOneValue(10, 12, 100.0, 0.0);
    m[1].SetOneValue(10, 12, c.b.real(), c.b.imag());
    d.DetectFrame(1, m, 2);
    const double k = gRadarParameter.OBJECTDETECT.HorzAngleInfo[0].Coefficient;
    const double limit = 1.0 / k;
    // With the coefficient 0.299586 the limit is about 3.338, above pi, so the clamp changes none
    // of these cases; it keeps the asin argument within -1..1 for larger coefficients. A phase of
    // pi/2 gives about 28.07 degrees, a phase of pi about 70.25.
    const double expected = std::asin(std::clamp(c.phase, -limit, limit) * k) * kDeg;
    auto frames = got.Frames();
    ASSERT_EQ(frames.size(), 1u) << c.name;
    ASSERT_EQ(frames[0].targets.size(), 1u) << c.name;
    // A phase of pi is the same as -pi: only its size is fixed.
    const double angle = frames[0].targets[0].horzAngle;
    EXPECT_NEAR(c.phase == M_PI ? std::fabs(angle) : angle, expected, 1e-9) << c.name;
    // Catches an angle that collapses to 0 for a phase that is not 0.
    if (c.phase != 0.0) {
      EXPECT_GT(std::fabs(frames[0].targets[0].horzAngle), 1.0) << c.name;
    }
  }
}

// Equal values in both channels mean no phase step between them, so the steered angle must be 0.
TEST_F(ObjectDetectTest, BeamFormingAngleOfAPlaneWave) {
  gRadarParameter.OBJECTDETECT.AngleCalcType = 2;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&gRadarParameter);
  SetUpDetector();
  Put(0, 20, 10, 100.0);
  Put(1, 20, 10, 100.0);  // equal phases: broadside
  detector.DetectFrame(1, maps, 2);
  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_NEAR(frames[0].targets[0].horzAngle, 0.0, 1e-9);
}

TEST_F(ObjectDetectTest, NoiseSuppressionKeepsOnlyCellsAboveTheGateFloor) {
  gRadarParameter.BGREMOVE.NoiseRemoveEnable = 1;
  gRadarParameter.BGREMOVE.NoiseCoef = 1.5;
  SetUpDetector();
  for (int ch = 0; ch < 2; ++ch)
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 64; ++c) maps[ch].SetOneValue(r, c, 10.0, 0.0);  // power 100 everywhere
  Put(0, 20, 10, 100.0);
  Put(1, 20, 10, 100.0);
  detector.DetectFrame(1, maps, 2);
  // Floor 1.5^2 x 100 = 225: the background of the gate is removed from the maps.
  EXPECT_NEAR(detector.GetGateNoise().GetFloorAt(30), 225.0, 1e-9);
  EXPECT_DOUBLE_EQ(maps[0].GetOneValue(5, 30).re, 0.0);
  EXPECT_DOUBLE_EQ(maps[1].GetOneValue(20, 11).re, 0.0);
  // Power 10000 lies above the floor of 225, so the cell keeps its value unchanged, while the
  // background with power 100 is set to 0.
  EXPECT_DOUBLE_EQ(maps[0].GetOneValue(20, 10).re, 100.0);
  EXPECT_DOUBLE_EQ(maps[0].GetOneValue(20, 2).re, 0.0);  // outside the gate the mask is 0
  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 10.0);
  EXPECT_NEAR(frames[0].targets[0].power, 40.0, 1e-9);
}

// The mask takes the forward bin first, then the lateral one, which may be negative. Points on a
// polygon side count as inside: (40, -10) is admitted, (39, 0) and (50, 11) are not.
TEST_F(ObjectDetectTest, BoundMasks) {
  // Without polygons every cell is admitted.
  SetUpDetector();
  EXPECT_EQ(detector.GetHorzMask(0, -64), 1);
  EXPECT_EQ(detector.GetHorzMask(63, 63), 1);

  // One polygon far ahead: forward 40..60, lateral -10..10.
  CPtrListCtrl bounds;
  auto* polygon = new CPtrListCtrl();
  for (auto [x, y] : {std::pair{40, -10}, {60, -10}, {60, 10}, {40, 10}})
    polygon->AddU64(RadarProcess_PackBoundPoint(x, y));
  bounds.AddData(polygon);
  // A second detector is used for the bounds; SetUpDetector above is still needed, because it
  // fills rangeRes and velRes and sizes the maps used below.
  CObjectDetect bounded;
  TargetCollector got;
  bounded.SetResolutions(rangeRes, velRes);
  bounded.Setup(PairsOf(gRadarParameter.OBJECTDETECT.HorzAngleInfo), {}, &bounds, nullptr);
  bounded.ObjectDetectListeners().AddListener(&got, 0);
  EXPECT_EQ(bounded.GetHorzMask(50, 0), 1);
  EXPECT_EQ(bounded.GetHorzMask(40, -10), 1);  // on a side
  EXPECT_EQ(bounded.GetHorzMask(39, 0), 0);
  EXPECT_EQ(bounded.GetHorzMask(50, 11), 0);

  // A target at bin 10 lies outside: no energy area, but the strongest
  // cell does not use the masks and is still reported.
  Put(0, 20, 10, 100.0);
  Put(1, 20, 10, std::polar(100.0, 0.5));
  bounded.DetectFrame(1, maps, 2);
  EXPECT_EQ(bounded.GetEnergyAreas().GetAreaCount(), 0);
  auto frames = got.Frames();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].targets.size(), 1u);
  EXPECT_DOUBLE_EQ(frames[0].targets[0].rangeIndex, 10.0);
  delete polygon;
}

// Pairing channel 0 with itself gives 100 x 100 = 10000, or 40 dB. Had channel 1 entered the
// profile, its 60 dB would show.
TEST_F(ObjectDetectTest, EnergyProfileWithASinglePairedChannelIsInDb) {
  gRadarParameter.OBJECTDETECT.HorzAngleInfo[0].ChannelB = 0;  // pair (0, 0)
  SetUpDetector();
  Put(0, 20, 10, 100.0);
  Put(1, 20, 10, 1000.0);  // not paired: not in the profile
  detector.DetectFrame(1, maps, 2);
  EXPECT_NEAR(detector.GetEnergyProfile().GetOneValue(0, 10).re, 40.0, 1e-9);
}

class TrackModeTest : public ObjectDetectTest {
protected:
  // Places two still targets at columns 10 and 40, the second three times as strong in amplitude,
  // and sends the same scene the given number of times with frame ids from 1.
  void Run(int multi, int frames) {
    gRadarParameter.OBJECTDETECT.ObjectDetectType = 1;
    gRadarParameter.OBJECTDETECT.MultiObjectTrack = multi;
    gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 50000;
    SetUpDetector();
    Put(0, 16, 10, 100.0);
    Put(1, 16, 10, 100.0);
    Put(0, 16, 40, 300.0);
    Put(1, 16, 40, 300.0);
    for (int f = 1; f <= frames; ++f) {
      // DetectFrame may write to the maps it is given, as noise suppression does, so each frame
      // gets fresh copies and the scene stays the same.
      CComplexMat copy[2] = {maps[0].Copy(), maps[1].Copy()};
      detector.DetectFrame(uint64_t(f), copy, 2);
    }
  }
};

TEST_F(TrackModeTest, TwoTargetsGetDisplayIdsInTrackOrder) {
  Run(1, 12);
  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 12u);
  // The tracks need nine frames before anything is reported; index 9, the tenth frame, is the
  // first with targets.
  for (int f = 0; f < 9; ++f) EXPECT_TRUE(frames[size_t(f)].targets.empty()) << "frame " << f + 1;
  for (int f = 9; f < 12; ++f) {
    const auto& t = frames[size_t(f)].targets;
    ASSERT_EQ(t.size(), 2u) << "frame " << f + 1;
    // The stronger target (bin 40) is the heavier line: reported first, display id 0.
    EXPECT_EQ(t[0].id, 0);
    EXPECT_NEAR(t[0].rangeIndex, 40.0, 0.01);
    EXPECT_NEAR(t[0].power, 10 * std::log10(90000.0), 1e-9);
    EXPECT_EQ(t[1].id, 1);
    EXPECT_NEAR(t[1].rangeIndex, 10.0, 0.01);
    // Compared with the reported index rather than with 10, because the tracked index is only
    // known to within 0.01.
    EXPECT_NEAR(t[1].range, t[1].rangeIndex * rangeRes, 1e-12);
    EXPECT_NEAR(t[1].velocity, 0.0, 1e-3);
  }
}

// Of the two targets only the stronger one, at column 40, is reported once the track is up.
TEST_F(TrackModeTest, SingleTrackModeReportsOneTargetWithIdZero) {
  Run(0, 11);
  auto frames = targets.Frames();
  ASSERT_EQ(frames.size(), 11u);
  for (int f = 9; f < 11; ++f) {
    ASSERT_EQ(frames[size_t(f)].targets.size(), 1u);
    EXPECT_EQ(frames[size_t(f)].targets[0].id, 0);
    EXPECT_NEAR(frames[size_t(f)].targets[0].rangeIndex, 40.0, 0.01);
  }
}

}  // namespace
