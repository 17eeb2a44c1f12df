// Feeds arbitrary bytes as "appConfig.xml" to the loaders of the stored
// areas, the angular sectors and the monitor points, into a sector of
// 1000 x 500 pixels in both views, and reads every polygon back as the
// host detector takes it. Nothing may crash, hang or read out of bounds,
// and no loaded polygon may have fewer than three points.
#include "scoutra/AreaMonitorModel.h"
#include "scoutra/ScoutraSettings.h"
#include "scoutra/XMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XMLParser parser;
  parser.LoadFromBuffer(data, size);
  parser.EnsureSettingsNode();
  CScoutraSettings values;
  values.ReadAppConfig(parser, "/opt/vrx/");
  // Laid out once: the loaders clear what the last input left.
  static CObjectSectorModel sectors[2];
  static bool laidOut = false;
  for (int topView : {0, 1}) {
    CObjectSectorModel& sector = sectors[topView];
    if (!laidOut) {
      tagSECTOR_SETTINGS settings = sector.GetSettings();
      settings.topViewMode = topView;
      sector.SetSettings(settings);
      sector.SetClientSize(1000, 500);
      sector.UpdateLayout();
    }
    LoadStoredAreas(parser, sector);
    LoadMonitorArea2(parser, sector, values.angleStart, values.angleStop, topView);
    LoadMonitorPoints(parser, sector);
    const RECT r = sector.SectorRect();
    for (int slot = 0; slot < kSectorAreaSlots; ++slot) {
      for (const tagSECTOR_AREA* area : {sector.AlgorithmArea(slot), sector.MonitorArea(slot)}) {
        if (!area || !area->used) continue;
        if (area->hitPolygon.size() < 3) std::abort();
        std::vector<tagPOLYGON_POINT> drawn = area->hitPolygon;
        for (tagPOLYGON_POINT& p : drawn) p = {p.x - r.top, p.y - r.left};
        if (DetectionPolygonGates(drawn, 64, 32, r.right - r.left, r.bottom - r.top, topView).size() !=
            2 * drawn.size())
          std::abort();
      }
    }
  }
  laidOut = true;
  return 0;
}
