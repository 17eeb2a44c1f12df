/*
 * Energy areas found in each frame are joined into lines, one per followed object, and the
 * established lines are reported as targets. Update runs the steps in a fixed order: known lines
 * claim areas, leftovers near them are suppressed, the remaining large ones start new lines, then
 * old lines expire, the rest are sorted by weight and duplicates go. An area's assigned flag
 * carries the result from step to step. Line objects move between m_lines and m_spare and are
 * reused, which keeps their point storage.
 */
#include "procyra/processing/LineManager.h"

#include "procyra/processing/RadarEnergyArea.h"

#include <algorithm>
#include <cmath>

namespace {

double Distance(double ax, double ay, double az, double bx, double by, double bz) {
  const double dx = ax - bx, dy = ay - by, dz = az - bz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// AddPoint calls this for the first point of a line, so the filters carry nothing over from
// earlier points.
void RestartFilter(CKalmanFilter& f) {
  f.processNoise = 0.0001;
  f.measureNoise = 0.0005;
  f.covariance = 1.0;
  f.estimate = 0.0001;
}

tagRADAR_ENERGY_AREA* AreaAt(CPtrCtrl* areas, int index) {
  return static_cast<tagRADAR_ENERGY_AREA*>(areas->GetAt(index));
}

// The line as a new one, keeping the room of its point history.
void Renew(CObjectLine& line) {
  // Assigning a fresh CObjectLine replaces the vector too, so its storage is set aside first and
  // swapped back empty.
  std::vector<tagRADAR_TRACK_POINT> points;
  points.swap(line.points);
  points.clear();
  line = CObjectLine();
  line.points.swap(points);
}

}  // namespace

void CObjectLine::AddPoint(uint64_t frame, double energy, double energyThreshold, double x, double y, double z,
                           double score) {
  if (points.empty()) {
    RestartFilter(filterX);
    RestartFilter(filterY);
    RestartFilter(filterZ);
  }
  tagRADAR_TRACK_POINT p{};
  p.frame = frame;
  p.score = score;
  p.energy = energy;
  p.rawX = x;
  p.rawY = y;
  p.rawZ = z;
  p.filteredX = filterX.Update(x);
  p.filteredY = filterY.Update(y);
  p.filteredZ = filterZ.Update(z);
  // Uses the velocity as it stood before this point; the update comes further down.
  p.predictedX = x + vx;
  p.predictedY = y + vy;
  p.predictedZ = z + vz;
  // The velocity is a slow average of the raw step between consecutive points, not divided by the
  // frames between them. Steps of 1 from rest give 0.03125, then about 0.0615. A gap of history
  // frames or more sets it to 0.
  if (!points.empty() && frame - points.back().frame < static_cast<uint64_t>(history)) {
    const tagRADAR_TRACK_POINT& prev = points.back();
    vx = 0.96875 * vx + 0.03125 * (x - prev.rawX);
    vy = 0.96875 * vy + 0.03125 * (y - prev.rawY);
    vz = 0.96875 * vz + 0.03125 * (z - prev.rawZ);
  } else {
    vx = vy = vz = 0.0;
  }
  if (energy > energyThreshold) lastStrongFrame = static_cast<int64_t>(frame);
  // Confirmation needs a point above the threshold within the last history frames. Once set it
  // stays through weaker points; a negative lastStrongFrame means there was none yet.
  if (lastStrongFrame >= 0 && static_cast<int64_t>(frame) - lastStrongFrame < history) confirmed = 1;
  points.push_back(p);
  if (static_cast<int>(points.size()) > history)
    points.erase(points.begin(), points.end() - std::max(history, 0));
}

// Compares the last n points pairwise from the newest back, by place in the list and not by frame
// number. Only raw x and y count, z is ignored, and a difference of exactly 1.0 still passes.
bool CObjectLine::IsSimilar(const CObjectLine& other, int n) const {
  if (n < 0 || static_cast<int>(points.size()) < n || static_cast<int>(other.points.size()) < n) return false;
  for (int i = 1; i <= n; ++i) {
    const tagRADAR_TRACK_POINT& a = points[points.size() - i];
    const tagRADAR_TRACK_POINT& b = other.points[other.points.size() - i];
    if (std::fabs(a.rawX - b.rawX) > 1.0 || std::fabs(a.rawY - b.rawY) > 1.0) return false;
  }
  return true;
}

void CLineManager::Setup(double frameTimeUS, int multiObjectTrack, double maxDistance) {
  if (frameTimeUS > 0.0) {
    // The gap limit is half a second in frames, at least 8, and the expiry five seconds. At 50000
    // us per frame that is 10 and 100 frames; at 100000 us the limit would be 5 and is raised to
    // 8.
    m_gapLimit = static_cast<int>(std::max(8.0, std::round(500000.0 / frameTimeUS)));
    m_frameTimeMs = frameTimeUS * 0.001;
    m_expiry = static_cast<int64_t>(std::round(5000000.0 / frameTimeUS));
  } else {
    m_gapLimit = 16;
    m_frameTimeMs = 32.0;
    m_expiry = 100;
  }
  m_multiObjectTrack = multiObjectTrack;
  m_maxDistance = maxDistance;
  m_averageCount = 4;
  // Has to come before the reserving below: it brings every line into m_spare, so the loop there
  // reaches them all.
  Clear();
  const size_t lines = std::max(m_made, size_t{kTypicalLines});
  m_spare.reserve(lines);
  m_lines.reserve(lines);
  for (; m_made < lines; ++m_made) m_spare.push_back(std::make_unique<CObjectLine>());
  // A point is added before the oldest of a full history goes.
  for (auto& line : m_spare) line->points.reserve(static_cast<size_t>(m_gapLimit) + 1);
  m_emitted.reserve(kMaxTargets + 1);
}

void CLineManager::Clear() {
  m_nextId = 0;
  for (auto& line : m_lines) m_spare.push_back(std::move(line));
  m_lines.clear();
}

std::unique_ptr<CObjectLine> CLineManager::NewLine() {
  std::unique_ptr<CObjectLine> line;
  if (!m_spare.empty()) {
    line = std::move(m_spare.back());
    m_spare.pop_back();
    Renew(*line);
  } else {
    // More lines at once than ever before: the lines of the run grow for
    // good. The lists' room doubles, so a burst of births moves them only
    // O(log n) times.
    line = std::make_unique<CObjectLine>();
    ++m_made;
    // Both lists get room for every line made, since all of them may end up in either one; moving
    // lines between the lists then needs no reallocation.
    if (m_made > m_lines.capacity() || m_made > m_spare.capacity()) {
      const size_t room = std::max(m_made, 2 * std::max(m_lines.capacity(), m_spare.capacity()));
      m_spare.reserve(room);
      m_lines.reserve(room);
    }
  }
  line->history = m_gapLimit;
  line->expiry = m_expiry;
  line->points.reserve(static_cast<size_t>(std::max(m_gapLimit, 0)) + 1);
  return line;
}

// Looks at current lines only, so an id is gone once its line has been moved to the spares.
bool CLineManager::HasLine(int64_t id) const {
  return std::any_of(m_lines.begin(), m_lines.end(), [id](const auto& l) { return l->id == id; });
}

// The line must have a point. The area's energy is reduced by up to a fifth for distance from the
// prediction and by a fifth of the energy change: energy 100 at half the maximum distance, against
// 80 before, scores 100 - 10 - 4 = 86.
double CLineManager::Score(const CObjectLine& line, const tagRADAR_ENERGY_AREA& area) const {
  const tagRADAR_TRACK_POINT& t = line.points.back();
  const double e = area.energy;
  const double d = Distance(t.predictedX, t.predictedY, t.predictedZ, area.x, area.y, area.z) * m_rangeScale;
  // Also returns for a maximum distance of 0, before anything is divided by it.
  if (!(d < m_maxDistance)) return 0.0;
  return e - 0.2 * e * d / m_maxDistance - 0.2 * std::fabs(e - t.energy);
}

// Greedy: lines choose in list order, so those placed first by the last weight sort take their
// best area before the others see it. An area serves one line.
void CLineManager::Associate(uint64_t frame, CPtrCtrl* areas, double threshold, bool recentOnly) {
  for (auto& line : m_lines) {
    if (line->points.empty()) continue;
    const uint64_t newest = line->points.back().frame;
    // Keeps the second pass from giving another point to a line that was matched in the first.
    if (newest == frame) continue;
    if (recentOnly && frame - newest > static_cast<uint64_t>(m_gapLimit)) continue;
    tagRADAR_ENERGY_AREA* best = nullptr;
    double bestScore = 0.0;
    for (int a = 0; a < areas->GetCount(); ++a) {
      tagRADAR_ENERGY_AREA* area = AreaAt(areas, a);
      if (area->assigned) continue;
      const double s = Score(*line, *area);
      // A score of 0 is no match, and on equal scores the earlier area stays.
      if (s > bestScore) {
        bestScore = s;
        best = area;
      }
    }
    if (!best) continue;
    line->AddPoint(frame, best->energy, threshold, best->x, best->y, best->z, bestScore);
    best->assigned = 1;
  }
}

// Marks areas close to a line updated in this frame as assigned without adding a point, so that
// Births does not start a second line beside it.
void CLineManager::Suppress(uint64_t frame, CPtrCtrl* areas) {
  for (int a = 0; a < areas->GetCount(); ++a) {
    tagRADAR_ENERGY_AREA* area = AreaAt(areas, a);
    if (area->assigned) continue;
    for (const auto& line : m_lines) {
      if (line->points.size() < 2 || line->points.back().frame != frame) continue;
      const tagRADAR_TRACK_POINT& p = line->points[1];  // the second-oldest point
      if (Distance(p.filteredX, p.filteredY, p.filteredZ, area->x, area->y, area->z) * m_rangeScale < m_maxDistance) {
        area->assigned = 1;
        break;
      }
    }
  }
}

void CLineManager::Births(uint64_t frame, CPtrCtrl* areas, double threshold) {
  int largest = 0;
  for (int a = 0; a < areas->GetCount(); ++a) {
    tagRADAR_ENERGY_AREA* area = AreaAt(areas, a);
    const int count = area->points.GetCount();
    if (area->assigned || count < m_birthThreshold) continue;
    std::unique_ptr<CObjectLine> line = NewLine();
    line->id = ++m_nextId;
    line->AddPoint(frame, area->energy, threshold, area->x, area->y, area->z, area->energy);
    m_lines.push_back(std::move(line));
    area->assigned = 1;
    largest = std::max(largest, count);
  }
  // Done after the loop, so all areas of a frame face the same threshold. With a threshold of 16
  // and a largest area of 48 points it becomes 3 + 15 = 18; frames without a birth leave it alone.
  if (largest > 0) m_birthThreshold = 0.0625 * largest + 0.9375 * m_birthThreshold;
}

void CLineManager::ExpireAndWeigh(uint64_t frame) {
  for (auto& line : m_lines) {
    if (!line->points.empty() && static_cast<int64_t>(frame - line->points.back().frame) > line->expiry) {
      // Only empties the line; Update moves it to the spares afterwards.
      line->points.clear();
      line->confirmed = 0;
    }
    double sum = 0.0;
    if (line->confirmed) {
      uint64_t previous = frame;
      for (auto it = line->points.rbegin(); it != line->points.rend(); ++it) {
        // Sums scores back from the newest point until the first gap longer than history. With
        // history 10 at frame 101, points at 100, 98 and 80 count the first two, as the gap of 18
        // ends the run. Unconfirmed lines weigh 0.
        if (previous - it->frame > static_cast<uint64_t>(line->history)) break;
        sum += it->score;
        previous = it->frame;
      }
    }
    line->weight = std::max(sum, 0.0);
  }
}

// Lines with fewer than three points are not compared. The lighter line of a pair goes, and on
// equal weights the earlier one.
void CLineManager::RemoveDuplicates() {
  size_t j = 0;
  while (j < m_lines.size()) {
    bool removedJ = false;
    size_t k = j + 1;
    while (k < m_lines.size()) {
      if (!m_lines[j]->IsSimilar(*m_lines[k], 3)) {
        ++k;
        continue;
      }
      const size_t gone = m_lines[j]->weight <= m_lines[k]->weight ? j : k;
      m_spare.push_back(std::move(m_lines[gone]));
      m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(gone));
      // After the erase another line stands at j, so the comparison starts over there without
      // advancing. When k went instead, the next line has already slid into its place.
      if (gone == j) {
        removedJ = true;
        break;
      }
    }
    if (!removedJ) ++j;
  }
}

void CLineManager::Output(uint64_t frame, std::vector<tagRADAR_TRACK_TARGET>* out) const {
  std::vector<const CObjectLine*>& emitted = m_emitted;
  emitted.clear();
  int counted = 0;
  for (const auto& holder : m_lines) {
    const CObjectLine& line = *holder;
    const size_t n = line.points.size();
    // Only confirmed lines with a full history are reported, so a new object appears after
    // m_gapLimit points at the earliest.
    if (!line.confirmed || n < static_cast<size_t>(m_gapLimit) || n < 2) continue;
    const tagRADAR_TRACK_POINT& newest = line.points[n - 1];
    const tagRADAR_TRACK_POINT& second = line.points[n - 2];
    // The second-newest point may be at most two frames old, which holds back a line that has just
    // resumed after a pause.
    if (frame - second.frame > 2) continue;
    if (std::any_of(emitted.begin(), emitted.end(), [&](const CObjectLine* e) { return line.IsSimilar(*e, 2); }))
      continue;
    if (++counted > kMaxTargets) break;
    // In single-object mode only the first qualifying line, the heaviest after a sort, is put out.
    if (!m_multiObjectTrack && counted != 1) continue;

    // Position: the mean of the newest filtered positions not older than
    // half the gap limit (at most four), else the newest one.
    double x = 0.0, y = 0.0, z = 0.0;
    int used = 0;
    // With a gap limit of 10 at frame 100, points from frame 95 on are averaged.
    const int64_t oldest = static_cast<int64_t>(frame) - m_gapLimit / 2;
    for (auto it = line.points.rbegin(); it != line.points.rend() && used < m_averageCount; ++it) {
      if (static_cast<int64_t>(it->frame) < oldest) break;
      x += it->filteredX;
      y += it->filteredY;
      z += it->filteredZ;
      ++used;
    }
    if (used > 0) {
      x /= used;
      y /= used;
      z /= used;
    } else {
      x = newest.filteredX;
      y = newest.filteredY;
      z = newest.filteredZ;
    }
    // Speed over the two newest points; a time step that truncates to 0 ms gives 0.
    const int64_t stepMs = static_cast<int64_t>(static_cast<double>(newest.frame - second.frame) * m_frameTimeMs);
    // Runs from the second-newest filtered point to the averaged position, not to the newest
    // point.
    const double moved = Distance(x, y, z, second.filteredX, second.filteredY, second.filteredZ) * m_rangeScale;
    tagRADAR_TRACK_TARGET t{};
    t.lineId = line.id;
    t.weight = line.weight;
    t.energy = newest.energy;
    t.azimuth = std::atan2(y, x);
    t.elevation = std::atan2(z, x);
    t.speed = stepMs > 0 ? moved * 1000.0 / static_cast<double>(stepMs) : 0.0;
    t.rangeIndex = std::sqrt(x * x + y * y + z * z);
    // The target does not own the line. Sorting leaves the pointer valid, as the list holds
    // pointers, but a line that is later reused describes another object.
    t.line = &line;
    out->push_back(t);
    emitted.push_back(&line);
  }
}

void CLineManager::Update(uint64_t frame, CPtrCtrl* areas, double energyThreshold,
                          std::vector<tagRADAR_TRACK_TARGET>* out) {
  CPtrCtrl none;
  // A null list counts as a frame without areas, so lines still age and expire.
  if (!areas) areas = &none;
  // Lines seen within the gap limit choose first; the second pass lets longer-lost ones pick from
  // what is left.
  Associate(frame, areas, energyThreshold, true);
  Associate(frame, areas, energyThreshold, false);
  Suppress(frame, areas);
  Births(frame, areas, energyThreshold);
  ExpireAndWeigh(frame);
  if (areas->GetCount() > 0) {
    // Heaviest first, equal weights in their order. In place: stable_sort
    // takes a buffer from the heap on every call.
    for (size_t i = 1; i < m_lines.size(); ++i)
      for (size_t j = i; j > 0 && m_lines[j]->weight > m_lines[j - 1]->weight; --j) std::swap(m_lines[j], m_lines[j - 1]);
  }
  // Closes the gaps left by emptied lines while keeping the weight order.
  size_t kept = 0;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i]->points.empty())
      m_spare.push_back(std::move(m_lines[i]));
    else if (kept++ != i)
      m_lines[kept - 1] = std::move(m_lines[i]);
  }
  // Cuts off the moved-from pointers at the end, which RemoveDuplicates and Output would otherwise
  // dereference.
  m_lines.resize(kept);
  RemoveDuplicates();
  // Targets are appended; the vector is not cleared here.
  if (out) Output(frame, out);
}
