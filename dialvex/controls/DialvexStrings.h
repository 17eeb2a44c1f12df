// The dialog library's string table: every id in English and Chinese.
#pragma once

#include "ui/UiModule.h"

const tagUI_STRING* DialvexStrings(int* count);
