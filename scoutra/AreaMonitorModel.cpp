/*
 * Turns settings elements into polygons and points of the sector model, and writes drawn areas and
 * the gate range back. Loading goes from attribute text through range checks to pixels of the
 * current sector rectangle, so the model's layout must be set first. LoadStoredAreas empties the
 * monitor table that LoadMonitorArea2 only adds to, so it has to run before it. Saving and
 * deleting change the document alone; the model shows nothing of it until the areas are loaded
 * again.
 */
#include "scoutra/AreaMonitorModel.h"

#include "commora/DbgOutput.h"
#include "commora/NumberText.h"
#include "scoutra/ScoutraSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// Loading, saving and deleting take the element name from here, so they cannot disagree on it. A
// kind other than SECTOR_MONITOR_AREAS counts as detection.
const char* ElementOf(eSECTOR_AREA_TABLE kind) {
  return kind == SECTOR_MONITOR_AREAS ? "MonitorArea" : "AlgorithmArea";
}

// A double as an int, truncated toward zero; NaN gives 0 and values
// beyond the 32-bit range its ends, so no input makes the conversion
// undefined.
int32_t TruncateToInt32(double value) {
  // NaN has to go first: it compares false with both ends, so clamp would hand it on to the cast.
  if (std::isnan(value)) return 0;
  // Both 32-bit ends are exact as doubles, so a clamped value always fits the cast.
  return static_cast<int32_t>(std::clamp(std::trunc(value), double(std::numeric_limits<int32_t>::min()),
                                         double(std::numeric_limits<int32_t>::max())));
}

// std::round takes halves away from zero, so 0.5 gives 1 and -0.5 gives -1. The truncation then
// only guards the range.
int32_t RoundToInt32(double value) { return TruncateToInt32(std::round(value)); }

COLORREF ColourAttribute(const XMLNode& node, const char* element, const char* name, COLORREF fallback) {
  // Starts as the fallback, which stays the result when ReadSetting stores nothing.
  uint32_t colour = fallback;
  ReadSetting<uint32_t>(node, element, name, 0, kMaxColour, &colour);
  return colour;
}

// Up to count colours of a list attribute over the presets, in order; a
// list that does not read leaves them all.
void ReadColourList(const XMLNode& node, const char* name, std::vector<COLORREF>* colours) {
  const char* text = node.GetAttribute(name);
  if (!text) return;
  // Blanks are dropped before parsing, so "255, 65280" is read as "255,65280".
  std::string compact;
  for (const char* c = text; *c; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') compact += *c;
  // As long as the colour list, so surplus numbers in the attribute have no place to go and are
  // ignored.
  std::vector<int64_t> values(colours->size());
  // Read as 64-bit numbers so that a colour too large for 32 bits can still be seen and held to
  // the range below.
  int found = ParseDigitalArrayValueA(compact.c_str(), -1, ',', DIGITAL_INT64, values.data(),
                                      static_cast<int>(values.size()));
  const std::string what = std::string("appConfig.xml: MonitorArea2 ") + name + "=\"" + compact.substr(0, 64) + "\" ";
  if (found < 0) LogSettingOnce(what + "is no list of numbers; the default colours are used");
  bool held = false;
  // The index is compared as an int because found may be negative here. As an unsigned number it
  // would be huge, and the zeros in values would replace the presets.
  for (size_t i = 0; i < values.size() && static_cast<int>(i) < found; ++i) {
    const int64_t colour = std::clamp<int64_t>(values[i], 0, kMaxColour);
    // Remembers that at least one colour was changed, for example 16777216 to 16777215, so the
    // whole list gives one message.
    held = held || colour != values[i];
    (*colours)[i] = static_cast<COLORREF>(colour);
  }
  if (held) LogSettingOnce(what + "holds colours outside 0..16777215; the nearest are used");
}

// The stored polygons of one kind into the model's table.
void LoadStoredKind(XMLParser& document, CObjectSectorModel& sector, eSECTOR_AREA_TABLE kind) {
  const RECT rect = sector.SectorRect();
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // Emptied before the document is read, so a document without such elements leaves the table
  // empty.
  if (kind == SECTOR_MONITOR_AREAS) sector.ClearMonitorAreas();
  else sector.ClearAlgorithmAreas();
  for (const XMLNode& area : document.GetSettingsNode().GetChildren(ElementOf(kind))) {
    const COLORREF inactive = ColourAttribute(area, ElementOf(kind), "InactiveColor", kAreaInactiveColour);
    const COLORREF active = ColourAttribute(area, ElementOf(kind), "ActiveColor", kAreaActiveColour);
    // Without BoundSize the current size is the bound, and scaling by height / height or width /
    // width leaves the points as stored.
    int32_t bound[2] = {width, height};
    area.GetDigitalArrayAttribute("BoundSize", DIGITAL_INT, bound, 2);
    // Asked twice: without a buffer for the number of groups, then with one of the right size.
    const int count = area.GetDigitalGroupAttribute("Points", DIGITAL_INT, nullptr, 0);
    // Fewer than three points enclose nothing. This also keeps a negative count away from the
    // vector size below.
    if (count < 3) continue;
    // A negative size would mirror the area out of the sector.
    if (bound[0] <= 0 || bound[1] <= 0) {
      LogSettingOnce(std::string("LoadMonitorAreas: ") + ElementOf(kind) + " with BoundSize " + std::to_string(bound[0]) +
                     "," + std::to_string(bound[1]) + " skipped");
      continue;
    }
    std::vector<int32_t> pairs(2 * static_cast<size_t>(count));
    const int read = area.GetDigitalGroupAttribute("Points", DIGITAL_INT, pairs.data(), count);
    std::vector<tagPOLYGON_POINT> points(static_cast<size_t>(read));
    // Points hold the row first but BoundSize the width first, so rows go with bound[1] and
    // columns with bound[0]. With BoundSize 800,400 on a 1000 x 500 sector, the point 100,200
    // becomes row 100 x 500 / 400 = 125 and column 200 x 1000 / 800 = 250.
    for (size_t i = 0; i < points.size(); ++i)
      points[i] = {ScaleAreaCoordinate(pairs[2 * i], height, bound[1]),
                   ScaleAreaCoordinate(pairs[2 * i + 1], width, bound[0])};
    // A stored monitor area has no separate display polygon, unlike the wedges of MonitorArea2.
    if (kind == SECTOR_MONITOR_AREAS)
      sector.AddMonitorArea(points.data(), read, nullptr, 0, inactive, active);
    else
      sector.AddAlgorithmArea(points.data(), read, inactive, active);
  }
}

}  // namespace

int32_t ScaleAreaCoordinate(int32_t value, int32_t size, int32_t boundSize) {
  // Multiplied before dividing to keep the fraction: 100 x 500 / 400 is 125, while 100 / 400 first
  // would give 0. Two 32-bit factors make at most 2^62, so the product cannot overflow.
  const int64_t scaled = int64_t{value} * size / boundSize;
  return static_cast<int32_t>(
      std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

tagPOLYGON_POINT SectorRimPoint(double angle, int width, int height, int topView) {
  const int apexRow = topView ? 0 : height - 1;
  const int apexColumn = width / 2;
  // Rows grow downward. The top view's angle keeps the cosine and flips the sine, so -180 degrees
  // lies on the left in both views while -90 points down from the top apex and up from the bottom
  // one.
  const double r = (topView ? -360.0 - angle : angle) * kDegreesToRadians;
  return {TruncateToInt32(apexRow + height * std::sin(r)), TruncateToInt32(apexColumn + height * std::cos(r))};
}

std::vector<tagAREA_WEDGE> MonitorAreaWedges(int count, int wedges, double tolerance, double angleStart,
                                             double angleStop, int width, int height, int topView) {
  std::vector<tagAREA_WEDGE> out;
  if (count < 1) return out;
  const tagPOLYGON_POINT apex{topView ? 0 : height - 1, width / 2};
  // Divided by count, not by wedges: 40 sectors from -150 to -30 are 3 degrees wide even though
  // only 32 are built.
  const double step = (angleStop - angleStart) / count;
  auto rim = [&](double a) { return SectorRimPoint(a, width, height, topView); };
  for (int i = 0; i < wedges && i < count; ++i) {
    const double a0 = angleStart + i * step, a1 = angleStart + (i + 1) * step;
    // Only the hit polygon is widened, so neighbouring ones overlap by twice the tolerance. A
    // sector from -110 to -70 with tolerance 5 is hit from -115 to -65.
    const double lo = a0 - tolerance, hi = a1 + tolerance;
    out.push_back({{apex, rim(lo), rim((lo + hi) / 2), rim(hi)}, {apex, rim(a0), rim((a0 + a1) / 2), rim(a1)}});
  }
  return out;
}

void LoadStoredAreas(XMLParser& document, CObjectSectorModel& sector) {
  LoadStoredKind(document, sector, SECTOR_DETECTION_AREAS);
  LoadStoredKind(document, sector, SECTOR_MONITOR_AREAS);
}

void LoadMonitorArea2(XMLParser& document, CObjectSectorModel& sector, int angleStart, int angleStop, int topView) {
  std::vector<XMLNode> elements = document.GetSettingsNode().GetChildren("MonitorArea2");
  if (elements.empty()) return;
  const XMLNode& area = elements.front();
  int count = 0;
  ReadSetting(area, "MonitorArea2", "AreaCount", INT_MIN, INT_MAX, &count);
  // An element without AreaCount keeps the 0 set above and ends here too.
  if (count < 2) return;
  double tolerance = 0.0;
  ReadSetting(area, "MonitorArea2", "ToleranceAngle", -180.0, 180.0, &tolerance);
  // The sign is dropped, so -5 widens the hit polygons just as 5 does.
  tolerance = std::fabs(tolerance);
  // The model holds 32 monitor areas; an AreaCount beyond that still sets
  // the width of each sector.
  const int wedges = std::min(count, kSectorAreaSlots);
  // One colour for each wedge built, which also limits how many numbers ReadColourList takes from
  // the attribute.
  std::vector<COLORREF> inactive(static_cast<size_t>(wedges), kAreaInactiveColour);
  std::vector<COLORREF> active(static_cast<size_t>(wedges), kAreaActiveColour);
  ReadColourList(area, "InactiveColor", &inactive);
  ReadColourList(area, "ActiveColor", &active);
  const RECT rect = sector.SectorRect();
  const std::vector<tagAREA_WEDGE> shapes = MonitorAreaWedges(count, wedges, tolerance, angleStart, angleStop,
                                                              rect.right - rect.left, rect.bottom - rect.top, topView);
  for (size_t i = 0; i < shapes.size(); ++i)
    sector.AddMonitorArea(shapes[i].hit, 4, shapes[i].display, 4, inactive[i], active[i]);
}

void LoadMonitorPoints(XMLParser& document, CObjectSectorModel& sector) {
  sector.ClearMonitorPoints();
  // Held until all points are in, so another thread taking this lock never finds part of the new
  // set.
  CAutoBaseLock lock(sector.MonitorPointLock());
  for (const XMLNode& element : document.GetSettingsNode().GetChildren("MonitorPoint")) {
    // Stays 0 when Enable is missing, so a point has to be switched on explicitly.
    int enable = 0;
    ReadSetting(element, "MonitorPoint", "Enable", INT_MIN, INT_MAX, &enable);
    if (!enable) continue;
    const COLORREF inactive = ColourAttribute(element, "MonitorPoint", "InactiveColor", kAreaInactiveColour);
    const COLORREF active = ColourAttribute(element, "MonitorPoint", "ActiveColor", kAreaActiveColour);
    double sizeScale = 1.0;
    ReadSetting(element, "MonitorPoint", "RadiusScale", kMinRadiusScale, kMaxRadiusScale, &sizeScale);
    const int count = element.GetDigitalGroupAttribute("Position", DIGITAL_DOUBLE, nullptr, 0);
    if (count < 1) continue;
    std::vector<double> pairs(2 * static_cast<size_t>(count));
    const int read = element.GetDigitalGroupAttribute("Position", DIGITAL_DOUBLE, pairs.data(), count);
    for (int i = 0; i < read; ++i) {
      auto point = std::make_unique<tagSECTOR_MONITOR_POINT>();
      point->range = pairs[2 * static_cast<size_t>(i)];
      point->angle = pairs[2 * static_cast<size_t>(i) + 1];
      point->sizeScale = sizeScale;
      // The model takes ownership of the point. The number restarts with each element, so labels
      // are not unique across the sector.
      sector.AddMonitorPoint(std::move(point), std::to_wstring(i + 1), inactive, active);
    }
  }
}

std::vector<int32_t> DetectionPolygonGates(const std::vector<tagPOLYGON_POINT>& points, int gateCount, int columns,
                                           int width, int height, int topView) {
  std::vector<int32_t> out;
  out.reserve(2 * points.size());
  const double n = gateCount;
  for (const tagPOLYGON_POINT& p : points) {
    // For 32 gates on 1000 x 500, the point (250, 750) gives gate 250 x 32 / 500 = 16 and lateral
    // index 750 x 64 / 1000 - 32 = 16.
    int64_t gate = RoundToInt32(p.x * n / height);
    int64_t lateral = RoundToInt32(p.y * 2.0 * n / width - n);
    // Done in 64 bits, so a gate at the 32-bit minimum cannot overflow. With 64 columns gate 16
    // becomes 48, and row 0 gives 64, which the next line brings to 63.
    if (!topView) gate = columns - gate;
    // The lower limit is applied last, so the gate is 0 even when columns is 0; std::clamp would
    // be undefined with its limits crossed.
    gate = std::max<int64_t>(std::min<int64_t>(gate, columns - 1), 0);
    lateral = std::max<int64_t>(std::min<int64_t>(lateral, columns - 1), -int64_t{columns});
    out.push_back(static_cast<int32_t>(gate));
    out.push_back(static_cast<int32_t>(lateral));
  }
  return out;
}

void SaveDrawnArea(XMLParser& document, eSECTOR_AREA_TABLE kind, const std::vector<tagPOLYGON_POINT>& points,
                   COLORREF inactiveColour, COLORREF activeColour, int width, int height) {
  XMLNode area = document.GetSettingsNode().AddChild(ElementOf(kind));
  char text[64];
  // Written as given, without holding it to kMaxColour; the range is applied on loading.
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(inactiveColour));
  area.SetAttribute("InactiveColor", text);
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(activeColour));
  area.SetAttribute("ActiveColor", text);
  std::snprintf(text, sizeof text, "%d,%d", width, height);
  area.SetAttribute("BoundSize", text);
  std::string list;
  for (const tagPOLYGON_POINT& p : points) {
    // The separator goes before each point but the first. Two 32-bit numbers with signs and
    // separators take at most 24 characters, so the buffer is large enough. The number of points
    // is not checked here, but the loader passes over areas with fewer than three.
    std::snprintf(text, sizeof text, "%s%d,%d", list.empty() ? "" : ";", p.x, p.y);
    list += text;
  }
  area.SetAttribute("Points", list.c_str());
}

int DeleteStoredAreas(XMLParser& document, eSECTOR_AREA_TABLE kind) {
  // Areas already in the sector model stay there until it is cleared or loaded again.
  return document.GetSettingsNode().RemoveChildren(ElementOf(kind));
}

void SaveGateRange(XMLParser& document, double gateMin, double gateMax) {
  XMLNode settings = document.GetSettingsNode();
  char text[64];
  // Rounded to one decimal, so a finer range does not come back exactly: 3.26 is stored as 3.3.
  std::snprintf(text, sizeof text, "%.1f", gateMin);
  settings.SetAttribute("ObjectWnd_GateMin", text);
  std::snprintf(text, sizeof text, "%.1f", gateMax);
  settings.SetAttribute("ObjectWnd_GateMax", text);
}
