// GIF writing with giflib, for the drawing functions' "image/gif" encoder
// (Qt reads GIF but does not write it).
//
// One frame, GIF89a. The palette has at most 256 colours, chosen by
// giflib's median cut over 5 bits per primary, so a colour may come back
// up to 7 off per primary (more where the picture has more colours than
// the palette). Fully transparent pixels get a transparent index of their
// own; other alpha is dropped.
//
// Any thread (no shared state).
#pragma once

#include <QImage>
#include <QIODevice>

// Writes image to device (open for writing). False, with whatever was
// written left in device, for a null image, a side above 65535 or a failed
// write.
bool UiWriteGif(const QImage& image, QIODevice* device);
