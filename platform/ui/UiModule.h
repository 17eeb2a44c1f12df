// What a module (dialvex, scoutra) keeps of its own besides its strings
// (ui/UiStrings.h): its resources.
//
// Resources are Qt resources under ":/<module>/": pictures as
// "png/<id>.png", icons as "icon/<id>.png"; a resource of another type
// "<type>/<id>.<type>" (type in lower case). A resource that differs in
// Chinese has its Chinese copy beside it under the same id,
// "<type>/2052/<id>.<type>", taken while the language is Chinese.
//
// Threads: the look-ups from any thread.
#pragma once

#include "ui/UiStrings.h"

#include <QIcon>
#include <QImage>
#include <QString>

// The bytes of resource id of type ("PNG") of module (null: the calling
// module); empty when it has none.
QByteArray UiLoadResource(HINSTANCE module, const QString& type, int id);
// PNG picture id of the module; a null image when it has none.
QImage UiLoadPng(int id);
// Icon id of the module; a null icon when it has none.
QIcon UiLoadIcon(int id);
