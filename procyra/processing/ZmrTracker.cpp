/*
 * Follows detections from cycle to cycle and gives those that last an id and a smoothed position.
 * After Reset, each UpdateTracks call takes one cycle's clusters and, from the second on, sorts
 * them by their place in the field of view into candidates and detections. A detection continues a
 * near track or, if a candidate of the cycle before lies close, starts a new one. Tracks left over
 * coast until they leave the field or miss too often. The Kalman step comes last because it needs
 * the finished track list; its filters are tied to track ids.
 */
#include "procyra/processing/ZmrTracker.h"

#include "procyra/processing/ZmrGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// tan 60 degrees, as two slightly different constants for the two sides.
constexpr double kTan60Left = 1.7320508075688783;
constexpr double kTan60Right = 1.7320508075688767;
constexpr double kTan50 = 1.19175359259421;
constexpr double kCos50 = 0.6427876096865394;
// A detection this close (squared cells) to a candidate confirms it.
constexpr double kConfirmDistance2 = 225.0;
// A track takes a detection closer than this (cells).
constexpr double kAssociateGate = 10.0;
// A coasting track this close to a 50 degree line (cells) outside it dies.
constexpr double kEdgeDistance = 15.0;

// The id is settled later: ConfirmCandidates gives a fresh one, AssociateTracks copies the matched
// track's. The row is the key's low half, the column its high half.
tagZMR_TRACK NewRecord(uint64_t cluster) {
  const double y = ZmrKeyLow(cluster), x = ZmrKeyHigh(cluster);
  return tagZMR_TRACK{-1, y, x, 0, y, x, 0.0, 0.0, -4.0, -4.0};
}

double Distance2(const tagZMR_TRACK& a, const tagZMR_TRACK& b) {
  const double dr = a.row - b.row, dc = a.col - b.col;
  return dr * dr + dc * dc;
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The field of view on the grid.
struct CZmrTracker::Geometry {
  double width, height;
  double xc;   // centre column
  double y30;  // row where the +-60 degree lines reach the grid's sides
  double y40;  // row where the +-50 degree lines do
  // These limits are rounded outwards to whole cells. With width 57, row 10 gives 10 and 46 for
  // the 60 degree lines, 16 and 40 for the 50 degree ones.
  double L60(double y) const { return std::floor(xc - kTan60Left * y); }
  double R60(double y) const { return std::ceil(xc + kTan60Right * y); }
  double L50(double y) const { return std::floor(xc - kTan50 * y); }
  double R50(double y) const { return std::ceil(xc + kTan50 * y); }
};

CZmrTracker::Geometry CZmrTracker::Field() const {
  // Half the width, cut towards zero: width 57 gives u = 28, centre column 28, y30 = 16 and y40 =
  // 23. The factors below are 1 / tan 60 and 1 / tan 50.
  const int u = -static_cast<int>(-m_width * 0.5);
  return Geometry{double(m_width), double(m_height), double(static_cast<int>(m_width * 0.5)),
                  std::floor(u * 0.5773502691896254), std::floor(u * 0.83909963117728)};
}

void CZmrTracker::Reset(int width, int height) {
  m_width = width;
  m_height = height;
  m_cycle = 0;
  m_nextId = 0;
  m_tracks.clear();
  m_candidates.clear();
  // Frees the slots but keeps their filters for reuse.
  for (KalmanSlot& slot : m_kalman) slot.id = -1;
  m_kalman.reserve(kTypicalRecords);
  while (m_kalman.size() < kTypicalRecords) {
    m_kalman.push_back(KalmanSlot{-1, std::make_unique<CKalmanPositionFilter>()});
    // Sizes its matrices: a later Init reuses them.
    m_kalman.back().filter->Init(0.0, 0.0);
    m_kalman.back().filter->m_name.Str().reserve(24);
  }
  // Ids start again at 0, so an old id left here would make a new track pass for a known one and
  // miss its Init.
  m_currentIds.clear();
  m_previousIds.clear();
  // The cycles reuse these lists; a scene busier than any before grows them.
  for (auto* list : {&m_tracks, &m_candidates, &m_newCandidates, &m_detections, &m_next, &m_unmatched, &m_coasting})
    list->reserve(kTypicalRecords);
  for (auto* list : {&m_detectionTaken, &m_trackTaken}) list->reserve(kTypicalRecords);
  for (auto* list : {&m_currentIds, &m_previousIds, &m_ids, &m_newIds}) list->reserve(kTypicalRecords);
}

void CZmrTracker::UpdateTracks(const std::vector<uint64_t>& clusters, int disappearCount) {
  ++m_cycle;
  // The first cycle only collects candidates between the 60 degree lines, so the earliest track
  // appears in the second.
  if (m_cycle == 1) {
    const Geometry f = Field();
    for (uint64_t cluster : clusters) {
      const double x = ZmrKeyHigh(cluster), y = ZmrKeyLow(cluster);
      if (f.xc - kTan60Left * y < x && x < kTan60Right * y + f.xc) m_candidates.push_back(NewRecord(cluster));
    }
  } else {
    std::vector<tagZMR_TRACK>& newCandidates = m_newCandidates;
    newCandidates.clear();
    if (!clusters.empty()) {
      std::vector<tagZMR_TRACK>& detections = m_detections;
      detections.clear();
      ClassifyClusters(clusters, &newCandidates, &detections);
      if (!detections.empty() && m_tracks.empty())
        ConfirmCandidates(detections, &newCandidates, &m_tracks);
      else if (detections.empty() && !m_tracks.empty())
        CoastTracks(disappearCount, &m_tracks);
      else if (!detections.empty())
        AssociateTracks(disappearCount, &detections, &newCandidates);
    } else {
      CoastTracks(disappearCount, &m_tracks);
    }
    // Swapped only now, because ConfirmCandidates compares with the candidates of the cycle
    // before. A cycle without clusters leaves the new list empty, so the old candidates are
    // forgotten.
    m_candidates.swap(newCandidates);
  }
  UpdateKalman();
}

void CZmrTracker::ClassifyClusters(const std::vector<uint64_t>& clusters, std::vector<tagZMR_TRACK>* candidates,
                                   std::vector<tagZMR_TRACK>* detections) const {
  const Geometry f = Field();
  const double h = f.height, w = f.width;
  for (uint64_t cluster : clusters) {
    const double x = ZmrKeyHigh(cluster), y = ZmrKeyLow(cluster);
    const double l60 = f.L60(y), r60 = f.R60(y), l50 = f.L50(y), r50 = f.R50(y);
    // Candidate is decided first, so a cluster is never both; one that is neither is dropped.
    bool candidate = false, detection = false;
    // The three layouts differ in which lines reach the grid's sides within its height. In a grid
    // 57 wide and 32 high, row 10: column 12 lies between the two left lines and is a candidate,
    // column 28 is a detection, and column 5 is outside and dropped.
    if (f.y30 <= h && f.y40 <= h) {
      const bool near = 0 <= y && y <= f.y30;
      const bool middle = f.y30 < y && y < f.y40;
      const bool far = f.y40 < y && y < h;
      candidate = (near && l60 < x && x < l50) || (near && r50 < x && x < r60) ||
                  (near && y < 5 && l50 < x && x < r50) || (middle && 0 < x && x < l50) ||
                  (middle && r50 < x && x < w) || (far && (x < 6 || x > 106)) || (far && y >= 59);
      detection = !candidate && ((5 < y && y < f.y40 && l50 < x && x < r50) ||
                                 (f.y40 < y && y < 59 && 6 <= x && x <= 106));
    } else if (f.y30 <= h) {
      const bool near = 0 <= y && y < f.y30;
      const bool rest = f.y30 <= y && y <= h;
      candidate = (near && l60 <= x && x <= l50) || (near && r50 <= x && x <= r60) || (rest && 0 <= x && x < l50) ||
                  (rest && r50 <= x && x < w) || (rest && y > 59);
      detection = !candidate && 6 <= y && y <= 58 && l50 < x && x < r50;
    } else {
      candidate = (l60 <= x && x <= l50) || (r50 <= x && x <= r60) || (y < 5 && l50 < x && x < r50) ||
                  (y > 59 && l50 < x && x < r50);
      detection = !candidate && 6 <= y && y <= 58 && l50 < x && x < r50;
    }
    if (candidate)
      candidates->push_back(NewRecord(cluster));
    else if (detection)
      detections->push_back(NewRecord(cluster));
  }
}

void CZmrTracker::ConfirmCandidates(const std::vector<tagZMR_TRACK>& detections,
                                    std::vector<tagZMR_TRACK>* candidates, std::vector<tagZMR_TRACK>* tracks) {
  // Copied, as the record gets its id here. One candidate may confirm several detections, since
  // none is marked as used.
  for (tagZMR_TRACK d : detections) {
    // Strictly closer: 9 rows and 11 columns apart give 202 and confirm, 9 and 12 give exactly 225
    // and do not.
    const bool confirmed = std::any_of(m_candidates.begin(), m_candidates.end(),
                                       [&](const tagZMR_TRACK& c) { return Distance2(d, c) < kConfirmDistance2; });
    if (confirmed) {
      d.id = m_nextId++;
      tracks->push_back(d);
    } else {
      candidates->push_back(d);
    }
  }
}

void CZmrTracker::AssociateTracks(int disappearCount, std::vector<tagZMR_TRACK>* detections,
                                  std::vector<tagZMR_TRACK>* candidates) {
  std::vector<tagZMR_TRACK>& tracks = m_tracks;
  std::vector<uint8_t>& detectionTaken = m_detectionTaken;
  std::vector<uint8_t>& trackTaken = m_trackTaken;
  detectionTaken.assign(detections->size(), 0);
  trackTaken.assign(tracks.size(), 0);
  // Greedy nearest pairing: the longer list is searched for each record of
  // the shorter one (detections first when there are no more of them).
  auto pair = [&](bool byDetection) {
    const size_t outer = byDetection ? detections->size() : tracks.size();
    const size_t inner = byDetection ? tracks.size() : detections->size();
    for (size_t i = 0; i < outer; ++i) {
      double best = kAssociateGate;
      int chosen = -1;
      for (size_t k = 0; k < inner; ++k) {
        const size_t d = byDetection ? i : k, t = byDetection ? k : i;
        // A taken partner is out of reach, so the order matters. With tracks at columns 10 and 20
        // of one row, a detection at 14 takes the first; one at 11 after it gets the second, 9
        // cells off.
        if (byDetection ? trackTaken[t] : detectionTaken[d]) continue;
        const double distance = std::sqrt(Distance2((*detections)[d], tracks[t]));
        if (distance < best) {
          best = distance;
          chosen = int(k);
        }
      }
      if (chosen < 0) continue;
      const size_t d = byDetection ? i : size_t(chosen), t = byDetection ? size_t(chosen) : i;
      // The detection's record carries on under the track's id, and its count of misses starts
      // from 0 again.
      detectionTaken[d] = trackTaken[t] = 1;
      (*detections)[d].id = tracks[t].id;
    }
  };
  pair(tracks.size() >= detections->size());

  // Matched detections (in detection order) replace their tracks.
  std::vector<tagZMR_TRACK>& next = m_next;
  std::vector<tagZMR_TRACK>& unmatched = m_unmatched;
  std::vector<tagZMR_TRACK>& coasting = m_coasting;
  next.clear();
  unmatched.clear();
  coasting.clear();
  for (size_t d = 0; d < detections->size(); ++d)
    (detectionTaken[d] ? next : unmatched).push_back((*detections)[d]);
  for (size_t t = 0; t < tracks.size(); ++t)
    if (!trackTaken[t]) coasting.push_back(tracks[t]);
  // From here detections holds only the unmatched ones, which may still start new tracks.
  detections->swap(unmatched);
  if (!detections->empty()) ConfirmCandidates(*detections, candidates, &next);
  if (!coasting.empty()) {
    CoastTracks(disappearCount, &coasting);
    next.insert(next.end(), coasting.begin(), coasting.end());
  }
  m_tracks.swap(next);
}

void CZmrTracker::CoastTracks(int disappearCount, std::vector<tagZMR_TRACK>* tracks) const {
  tracks->erase(std::remove_if(tracks->begin(), tracks->end(),
                               [&](tagZMR_TRACK& t) { return !CoastTrack(disappearCount, &t); }),
                tracks->end());
}

bool CZmrTracker::CoastTrack(int disappearCount, tagZMR_TRACK* t) const {
  const Geometry f = Field();
  ++t->missCount;
  // The last position stands in for the missing measurement, so UpdateKalman can treat a coasting
  // track like the others.
  t->measRow = t->row;
  t->measCol = t->col;
  const double y = t->row, x = t->col;
  bool dies;
  // Beyond y40 the 50 degree lines have left the grid, so fixed columns limit the track instead.
  if (f.y40 <= f.height && y > f.y40) {
    dies = y < 5 || y > 59 || x < 5 || x > 107;
  } else {
    // The cosine turns the sideways distance into the perpendicular one: 20 cells sideways are
    // 12.9 from the line, within kEdgeDistance.
    const double toLeft = std::fabs(x - (f.xc - kTan50 * y)) * kCos50;
    const double toRight = std::fabs(x - (f.xc + kTan50 * y)) * kCos50;
    dies = y < 5 || y > 59 || (toLeft < kEdgeDistance && x < f.L50(y)) || (toRight < kEdgeDistance && x > f.R50(y));
  }
  // With disappearCount 3 a track outlives three misses in a row and goes at the fourth.
  return !dies && t->missCount <= disappearCount;
}

void CZmrTracker::UpdateKalman() {
  if (m_tracks.empty()) {
    m_currentIds.clear();
    m_previousIds.clear();
    return;
  }
  std::vector<int>& ids = m_ids;
  std::vector<int>& newIds = m_newIds;
  ids.clear();
  newIds.clear();
  for (const tagZMR_TRACK& t : m_tracks) {
    ids.push_back(t.id);
    // m_currentIds still holds the last cycle's ids here, so this must come before it is replaced.
    if (!Contains(m_currentIds, t.id)) newIds.push_back(t.id);
  }
  m_currentIds.assign(ids.begin(), ids.end());
  for (tagZMR_TRACK& t : m_tracks) {
    if (!Contains(m_previousIds, t.id)) continue;
    CKalmanPositionFilter* filter = KalmanFor(t.id);
    if (!filter) continue;
    filter->Update(t.measRow, t.measCol);
    const CComplexMat& state = filter->m_corrected;
    double* fields[6] = {&t.row, &t.col, &t.rowVel, &t.colVel, &t.rowAcc, &t.colAcc};
    // Element i of the state goes to field i; if the state has fewer than six, the remaining
    // fields become zero.
    for (int i = 0; i < 6; ++i) *fields[i] = i < state.Size() ? state.GetData()[i].re : 0.0;
  }
  for (tagZMR_TRACK& t : m_tracks) {
    if (!Contains(newIds, t.id)) continue;
    CKalmanPositionFilter* filter = KalmanFor(t.id);
    if (!filter) filter = FreeKalman(t.id);
    filter->m_name.Format("kalman%d", t.id);
    filter->Init(t.measRow, t.measCol);
    // A new track starts at its raw measurement and at rest, whatever its record held before.
    t.row = t.measRow;
    t.col = t.measCol;
    t.rowVel = t.colVel = t.rowAcc = t.colAcc = 0.0;
  }
  m_previousIds = m_currentIds;
}

// Null if no slot has the id. Track ids start at 0, so a free slot, marked -1, is not matched.
CKalmanPositionFilter* CZmrTracker::KalmanFor(int id) {
  for (KalmanSlot& slot : m_kalman)
    if (slot.id == id) return slot.filter.get();
  return nullptr;
}

// A slot is not given back when its track dies; it is found here by checking against m_tracks,
// which must already hold this cycle's tracks. The filter may keep a dead track's state, so the
// caller has to call Init.
CKalmanPositionFilter* CZmrTracker::FreeKalman(int id) {
  const auto live = [this](int slotId) {
    return std::any_of(m_tracks.begin(), m_tracks.end(), [slotId](const tagZMR_TRACK& t) { return t.id == slotId; });
  };
  for (KalmanSlot& slot : m_kalman)
    if (slot.id < 0 || !live(slot.id)) {
      slot.id = id;
      return slot.filter.get();
    }
  // More tracks at once than ever before: the filters grow for good.
  m_kalman.push_back(KalmanSlot{id, std::make_unique<CKalmanPositionFilter>()});
  // The pointer stays valid when m_kalman grows, since each slot owns its filter on the heap.
  return m_kalman.back().filter.get();
}
