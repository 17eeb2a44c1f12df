/*
 * Holds the out-of-line members of the listener interfaces: the defaulted constructors, copies and
 * destructors, and empty bodies for the optional callbacks, so a derived class overrides only what
 * it needs. One default body acts: the frame-ready callback clears the skip flag.
 */
#include "procyra/flow/RadarListeners.h"

// Constructors, copies and destructors are defined here so that they are
// part of the library's interface.
#define VRX_LISTENER_BASICS(Name)                      \
  Name::Name() = default;                                \
  Name::Name(const Name&) = default;                     \
  Name& Name::operator=(const Name&) = default;          \
  Name::~Name() = default;

// Abstract interfaces are listed too, because a derived class still calls their constructor and
// destructor. A new interface that declares these four members needs its own line here, or
// programs using it fail to link. The callbacks of the gesture, vital-sign and channel-data
// interfaces are pure, so they have no body below.
VRX_LISTENER_BASICS(IRadarObjectDetectListener)
VRX_LISTENER_BASICS(IRadarDataProcessListener)
VRX_LISTENER_BASICS(IRadarGestureRecognizeListener)
VRX_LISTENER_BASICS(IRadarVitalSignListener)
VRX_LISTENER_BASICS(IRadarABDResultListener)
VRX_LISTENER_BASICS(IRadarSourceDataListener)
VRX_LISTENER_BASICS(IRadarDataParseResultListener)
VRX_LISTENER_BASICS(IRadarChannelDataListener)

#undef VRX_LISTENER_BASICS

void IRadarObjectDetectListener::OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl*, uint64_t) {}

void IRadarDataProcessListener::OnRadarDataRawInfo(uint64_t, int, int, const CComplexMat*, uint64_t) {}
void IRadarDataProcessListener::OnRadarDataFFTInfo(uint64_t, int, int, const CComplexMat*, const CComplexMat*,
                                                   const CComplexMat*, uint64_t) {}
void IRadarDataProcessListener::OnRadarDataEnergyInfo(uint64_t, int, int, const CComplexMat*, CPtrCtrl*, uint64_t) {}

void IRadarABDResultListener::OnRadarABDResultHumanState(int, int, unsigned char, uint64_t) {}
void IRadarABDResultListener::OnRadarABDResultUpdateWave(uint16_t*, uint16_t*, uint16_t*, uint16_t*, int, uint64_t) {}
void IRadarABDResultListener::OnRadarABDProcessResult_250M(uint64_t, uint32_t* const, uint32_t* const,
                                                           eDETECTSTATUS_250M, int, int, int, int, uint64_t) {}

void IRadarSourceDataListener::OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t) {}
void IRadarSourceDataListener::OnRadarExtraDataAvailble(int, int, const unsigned char*, int, uint64_t) {}

// Writing 0 also undoes a 1 set by a listener called earlier. A class that wants to leave that
// choice alone must override this with a body that does not touch *skip.
void IRadarDataParseResultListener::OnRadarFrameDataParseReady(uint64_t, int* skip, uint64_t) {
  if (skip) *skip = 0;
}
void IRadarDataParseResultListener::OnRadarRawDataParseResult(const unsigned char*, int, int, uint64_t) {}
