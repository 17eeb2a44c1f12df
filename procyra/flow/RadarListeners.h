// Listener interfaces through which the library reports what it receives
// and computes.
//
// An application derives from an interface and overrides what it needs;
// the default bodies do nothing unless stated. A listener is registered
// with a producer's dispatcher together with a 64-bit context that every
// call hands back as its last argument. Calls come on the pipeline's
// threads while the calling dispatcher's lock is held: a body must not
// touch windows (post a message instead) and must not add or remove
// listeners of the dispatcher that is calling it. Lists, records, matrices
// and buffers handed to a listener belong to the producer and are valid
// only during the call. Listener objects belong to the application, which
// removes them before destroying them.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/device/FileRadarDataSource.h"

#include <cstdint>

class CComplexMat;

// One reported target, as object-detect listeners receive it.
struct tagRADAR_OBJECT_DISPLAY_INFO {
  int64_t id;             // track or target id (0 when the producer gives none)
  double rangeIndex;      // range bin; -1 when the producer has no range
  double range;           // metres
  double velocity;        // m/s
  double horzAngle;       // degrees
  double vertAngle;       // degrees
  double power;           // dB (some on-board result versions put another figure here)
  uint64_t kind;          // 0 for a target; the target-list result filter uses further values
};

// Status bits of the presence detector's result.
enum eDETECTSTATUS_250M {
  DETECTSTATUS_250M_NONE = 0,
  DETECTSTATUS_250M_INSTANT = 1,   // instant level above its threshold
  DETECTSTATUS_250M_LONGTERM = 2,  // long-term level above its threshold
};

class VRX_EXPORT IRadarObjectDetectListener {
public:
  IRadarObjectDetectListener();
  IRadarObjectDetectListener(const IRadarObjectDetectListener&);
  IRadarObjectDetectListener& operator=(const IRadarObjectDetectListener&);
  virtual ~IRadarObjectDetectListener();

  // list: tagRADAR_OBJECT_DISPLAY_INFO* records; may be empty.
  virtual void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t context);
};

// Intermediate matrices of the host processing; each matrix argument
// points to an array of matrices, one per virtual channel.
class VRX_EXPORT IRadarDataProcessListener {
public:
  IRadarDataProcessListener();
  IRadarDataProcessListener(const IRadarDataProcessListener&);
  IRadarDataProcessListener& operator=(const IRadarDataProcessListener&);
  virtual ~IRadarDataProcessListener();

  virtual void OnRadarDataRawInfo(uint64_t frame, int txCount, int rxCount, const CComplexMat* raw, uint64_t context);
  virtual void OnRadarDataFFTInfo(uint64_t frame, int txCount, int rxCount, const CComplexMat* a,
                                  const CComplexMat* b, const CComplexMat* c, uint64_t context);
  // energyAreas: the energy areas of the frame.
  virtual void OnRadarDataEnergyInfo(uint64_t frame, int txCount, int rxCount, const CComplexMat* maps,
                                     CPtrCtrl* energyAreas, uint64_t context);
};

class VRX_EXPORT IRadarGestureRecognizeListener {
public:
  IRadarGestureRecognizeListener();
  IRadarGestureRecognizeListener(const IRadarGestureRecognizeListener&);
  IRadarGestureRecognizeListener& operator=(const IRadarGestureRecognizeListener&);
  virtual ~IRadarGestureRecognizeListener();

  // The four values are defined by the caller (the host recogniser: angle
  // in degrees, distance in m, lateral and forward speed in m/s).
  virtual void OnRadarGestureRecognizeResult(int gesture, int combination, double value1, double value2,
                                             double value3, double value4, uint64_t context) = 0;
};

// Values are defined by the vital-sign filters that call them.
class VRX_EXPORT IRadarVitalSignListener {
public:
  IRadarVitalSignListener();
  IRadarVitalSignListener(const IRadarVitalSignListener&);
  IRadarVitalSignListener& operator=(const IRadarVitalSignListener&);
  virtual ~IRadarVitalSignListener();

  virtual void OnRadarVitalSignResultTargetInfo(double value1, double value2, double value3, uint64_t context) = 0;
  virtual void OnRadarVitalSignResultUpdateValue(double value1, double value2, double value3, int value4,
                                                 int value5, uint64_t context) = 0;
  // Two sample arrays of count entries each.
  virtual void OnRadarVitalSignResultUpdateWave(int count, void* wave1, void* wave2, uint64_t context) = 0;
};

class VRX_EXPORT IRadarABDResultListener {
public:
  IRadarABDResultListener();
  IRadarABDResultListener(const IRadarABDResultListener&);
  IRadarABDResultListener& operator=(const IRadarABDResultListener&);
  virtual ~IRadarABDResultListener();

  virtual void OnRadarABDResultHumanState(int value1, int value2, unsigned char state, uint64_t context);
  virtual void OnRadarABDResultUpdateWave(uint16_t* wave1, uint16_t* wave2, uint16_t* wave3, uint16_t* wave4,
                                          int count, uint64_t context);
  // instant and longTerm: per-gate levels, valid during the call.
  virtual void OnRadarABDProcessResult_250M(uint64_t frame, uint32_t* const instant, uint32_t* const longTerm,
                                            eDETECTSTATUS_250M status, int gate1, int level1, int gate2,
                                            int level2, uint64_t context);
};

// Listeners of the pipeline source.
class VRX_EXPORT IRadarSourceDataListener {
public:
  IRadarSourceDataListener();
  IRadarSourceDataListener(const IRadarSourceDataListener&);
  IRadarSourceDataListener& operator=(const IRadarSourceDataListener&);
  virtual ~IRadarSourceDataListener();

  // Every block read from the device, before it is queued (read thread).
  virtual void OnRadarSourceDataAvailble(const unsigned char* data, int length, uint64_t context);
  // Every framed payload whose type is not 0 (write thread).
  virtual void OnRadarExtraDataAvailble(int type, int channel, const unsigned char* data, int length,
                                        uint64_t context);
};

// Listeners of the current data filter.
class VRX_EXPORT IRadarDataParseResultListener {
public:
  IRadarDataParseResultListener();
  IRadarDataParseResultListener(const IRadarDataParseResultListener&);
  IRadarDataParseResultListener& operator=(const IRadarDataParseResultListener&);
  virtual ~IRadarDataParseResultListener();

  // A frame is complete. Set *skip nonzero to suppress it; the default
  // writes 0 (when skip is not null), so with several listeners the last
  // one decides.
  virtual void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t context);
  // The bytes a parse pass consumed and the number of frames it completed.
  virtual void OnRadarRawDataParseResult(const unsigned char* data, int length, int frameCount, uint64_t context);
};

// Listeners of the chirp output filter.
class VRX_EXPORT IRadarChannelDataListener {
public:
  IRadarChannelDataListener();
  IRadarChannelDataListener(const IRadarChannelDataListener&);
  IRadarChannelDataListener& operator=(const IRadarChannelDataListener&);
  virtual ~IRadarChannelDataListener();

  // One frame element: count signed 16-bit samples.
  virtual void OnRadarChannelData(uint64_t frameId, int row, int channel, const short* samples, int count,
                                  uint64_t context) = 0;
};
