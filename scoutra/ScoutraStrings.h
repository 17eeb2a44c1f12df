// The program's string table: every id in English and Chinese.
#pragma once

#include "ui/UiStrings.h"

const tagUI_STRING* ScoutraStrings(int* count);
