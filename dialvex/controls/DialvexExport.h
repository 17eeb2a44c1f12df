// Export marker of the dialog library. libdialvex.so is built with hidden
// visibility: only what carries DIALVEX_API is part of its interface.
#pragma once

#define DIALVEX_API __attribute__((visibility("default")))

// The drawing functions of GdiplusDraw.h, exported by this library and by
// scoutra alike. Their header is not installed with the library: its types
// need Qt's headers, which the installed package does not bring.
#define VRX_DRAWING_API __attribute__((visibility("default")))
