// Named worker threads.
//
// StartThread runs body->ThreadProc(parameter) once on a new thread.
// The operating system keeps at most 15 characters of a thread's name. A
// longer "<kind>Filter_<filter>_<role>" drops its part up to "Filter_"
// first ("RadarProcessFilter_MOD_Process" shows as "MOD_Process",
// "RadarDataFilter_Garnet_1DFFT_Write" as "Garnet_1DFFT_Wr"); any other long
// name keeps its last "_Suffix" (up to 8 characters) and is cut before it
// ("RadarSourceFilter_Read" shows as "RadarSourc_Read"); logs use the whole
// name. StopThread does not ask the body to stop: owners set
// their stop flag and event first, then call StopThread, which returns
// once ThreadProc has returned. StopThread from the thread itself does not
// wait (it would wait for ever): it logs the misuse and detaches.
//
// The three integers of StartThread are (stack size, stack reserve,
// flags): the stack is the larger of the first two when either is
// nonzero, else the system default; flags are unused.
#pragma once

#include "commora/CommoraExport.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <pthread.h>

class COMMORA_API IThreadFuncInterface {
public:
  virtual ~IThreadFuncInterface();
  virtual unsigned int ThreadProc(uint64_t parameter) = 0;
};

class COMMORA_API CBaseThread {
public:
  CBaseThread() = default;
  ~CBaseThread();  // waits for a running body
  CBaseThread(const CBaseThread&) = delete;
  CBaseThread& operator=(const CBaseThread&) = delete;

  // 1 when the thread started; 0 when one is already running or the
  // system refused (logged at level 3).
  int StartThread(const char* name, IThreadFuncInterface* body, uint64_t parameter, int stackSize,
                  int stackReserve, int flags);
  // Waits for the body to return. Returns 1 (also when nothing ran).
  int StopThread();
  // Nonzero when no body is running (never started, or returned).
  int IsThreadExit() const { return m_running.load() ? 0 : 1; }
  // The native handle of the running thread, 0 when none.
  uint64_t GetThreadHandle() const;
  const char* GetThreadName() const { return m_name.c_str(); }

  // The name the operating system gets for a thread name.
  static std::string ShortName(const std::string& name);
  // The whole name of the calling thread when it is a CBaseThread, else "".
  static const char* CurrentThreadName();

private:
  static void* Entry(void* self);

  std::string m_name;
  IThreadFuncInterface* m_body = nullptr;
  uint64_t m_parameter = 0;
  pthread_t m_thread{};
  bool m_joinable = false;           // owner thread only
  std::atomic<bool> m_running{false};
};
