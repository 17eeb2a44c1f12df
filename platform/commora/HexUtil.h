// Hex text of byte buffers, for protocol dumps in the log.
#pragma once

#include "commora/CommoraExport.h"

class CBaseStringA;

// Writes the bytes as upper-case hex pairs ("FD FC 02") into out, replacing
// its text. bytesPerLine above 0 starts a new line ("\r\n") after that many
// bytes; 0 or below keeps everything on one line. withSpaces nonzero puts a
// blank between the pairs of a line. A null or empty buffer gives the empty
// text. Returns the length of the text.
COMMORA_API int FormatBufferToHexStringA(const void* data, int size, int bytesPerLine, int withSpaces, CBaseStringA* out);
