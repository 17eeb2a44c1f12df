// Export markers of the radar library. The library is built with hidden
// visibility: only what carries VRX_EXPORT is part of its interface.
// VRX_C_EXPORT gives a function a plain (undecorated) name.
#pragma once

#define VRX_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define VRX_C_EXPORT extern "C" VRX_EXPORT
#else
#define VRX_C_EXPORT VRX_EXPORT
#endif
