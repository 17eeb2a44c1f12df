// The base library in one include.
#pragma once

#include "commora/BaseBuffer.h"
#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/BaseThread.h"
#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/PtrCtrl.h"
#include "commora/SmartPtr.h"
