// The operator's areas between the settings document ("appConfig.xml") and
// the sector display's model: drawn monitor and detection polygons stored
// as MonitorArea / AlgorithmArea elements, the equal angular sectors of
// MonitorArea2 and the monitor points of MonitorPoint, and the visible gate
// range. Plain functions without widgets (the fuzz build runs them).
//
// Stored points are (row, column) pixel offsets from the top-left corner of
// the sector rectangle they were drawn on; BoundSize keeps that
// rectangle's width and height so a later, larger or smaller sector puts
// them back in the same place. A BoundSize with a zero side cannot be
// scaled from, a negative one would mirror it: such an area is skipped
// (logged). Every number is held to a usable range (ReadSetting).
//
// Threads: the GUI thread (the document has no lock). The loaders take the
// model's monitor-point lock around the points they add.
#pragma once

#include "scoutra/ObjectSectorModel.h"
#include "scoutra/XMLParser.h"

#include <cstdint>
#include <vector>

constexpr COLORREF kAreaInactiveColour = 0xFFFF00;
constexpr COLORREF kAreaActiveColour = 0x54DC;
// Clicks held while one polygon is drawn.
constexpr int kMaxDrawnAreaPoints = 1000;

// value x size / boundSize in 64 bits, truncated toward zero, kept within
// 32 bits. boundSize must not be 0.
int32_t ScaleAreaCoordinate(int32_t value, int32_t size, int32_t boundSize);

// The point of a display angle (degrees) on the rim of a sector rectangle
// of width x height: radius height, apex at the top (top view) or bottom
// row of the middle column; (row, column) truncated toward zero.
tagPOLYGON_POINT SectorRimPoint(double angle, int width, int height, int topView);

// One angular sector of MonitorArea2: apex, the two rim corners and the rim
// point between them; the hit polygon is tolerance degrees wider on each
// side than the drawn one.
struct tagAREA_WEDGE {
  tagPOLYGON_POINT hit[4];
  tagPOLYGON_POINT display[4];
};
// The first `wedges` of count equal sectors from angleStart to angleStop.
std::vector<tagAREA_WEDGE> MonitorAreaWedges(int count, int wedges, double tolerance, double angleStart,
                                             double angleStop, int width, int height, int topView);

// Clears the detection areas, then adds every AlgorithmArea; the same for
// the monitor areas and MonitorArea. Points are scaled to the model's
// current sector rectangle.
void LoadStoredAreas(XMLParser& document, CObjectSectorModel& sector);
// The first MonitorArea2 with an AreaCount of at least 2: its sectors as
// monitor areas (at most the 32 the model holds), between the settings'
// angles as read.
void LoadMonitorArea2(XMLParser& document, CObjectSectorModel& sector, int angleStart, int angleStop, int topView);
// Clears the monitor points, then adds those of every enabled MonitorPoint,
// labelled "1", "2", ... per element.
void LoadMonitorPoints(XMLParser& document, CObjectSectorModel& sector);

// A detection polygon as the host detector takes it: for each point
// (row, column relative to a sector rectangle of width x height) the pair
// (range gate, lateral index), gates over the height from gateCount,
// lateral indexes over the width from -gateCount to gateCount; in the
// bottom view gates count from the far edge. Gates are kept within
// 0..columns - 1, lateral indexes within -columns..columns - 1.
std::vector<int32_t> DetectionPolygonGates(const std::vector<tagPOLYGON_POINT>& points, int gateCount, int columns,
                                           int width, int height, int topView);

// Appends a drawn polygon (points relative to the sector rectangle of
// width x height) as a MonitorArea (SECTOR_MONITOR_AREAS) or AlgorithmArea
// element.
void SaveDrawnArea(XMLParser& document, eSECTOR_AREA_TABLE kind, const std::vector<tagPOLYGON_POINT>& points,
                   COLORREF inactiveColour, COLORREF activeColour, int width, int height);
// Removes every stored area of one kind; returns how many went.
int DeleteStoredAreas(XMLParser& document, eSECTOR_AREA_TABLE kind);
// ObjectWnd_GateMin and ObjectWnd_GateMax as "%.1f".
void SaveGateRange(XMLParser& document, double gateMin, double gateMax);
