/*
 * Runs one body at a time on a pthread and keeps the record its owner needs to wait for it.
 * StartThread stores name, body and parameter in the object before it creates the thread, because
 * Entry reads them from there. m_running says whether the body is still at work, m_joinable
 * whether a pthread is left to be joined. A body that has returned clears only the first, so the
 * join is left to StopThread or to the next StartThread.
 */
#include "commora/BaseThread.h"

#include "commora/DbgOutput.h"

#include <exception>
#include <pthread.h>
#include <signal.h>
#include <string_view>

IThreadFuncInterface::~IThreadFuncInterface() = default;

namespace {
thread_local std::string t_threadName;
}

CBaseThread::~CBaseThread() { StopThread(); }

std::string CBaseThread::ShortName(const std::string& name) {
  constexpr size_t kMax = 15;
  if (name.size() <= kMax) return name;
  // Pipeline threads are "<kind>Filter_<filter>_<role>": the kind part is
  // shared by many, so it goes first and the filter name is kept whole.
  constexpr std::string_view kKindEnd = "Filter_";
  const size_t kindEnd = name.find(kKindEnd);
  if (kindEnd != std::string::npos) {
    const size_t filter = kindEnd + kKindEnd.size();
    const size_t role = name.find('_', filter);
    // The filter name must not be empty: a long name with "Filter__" in it falls through to the
    // suffix rule below.
    if (role != std::string::npos && role > filter) return name.substr(filter, kMax);
  }
  size_t underscore = name.rfind('_');
  if (underscore != std::string::npos && underscore > 0) {
    std::string tail = name.substr(underscore);
    // The tail counts its underscore. For "RadarSourceFilter_Read" it is "_Read", 5 characters,
    // which leaves 10 for the front: "RadarSourc".
    if (tail.size() <= 8) return name.substr(0, kMax - tail.size()) + tail;
  }
  return name.substr(0, kMax);
}

const char* CBaseThread::CurrentThreadName() { return t_threadName.c_str(); }

void* CBaseThread::Entry(void* self) {
  auto* thread = static_cast<CBaseThread*>(self);
  t_threadName = thread->m_name;
  pthread_setname_np(pthread_self(), ShortName(thread->m_name).c_str());
  // An exception that left the thread's start function would end the whole process, so it stops
  // here and the body counts as returned.
  try {
    thread->m_body->ThreadProc(thread->m_parameter);
  } catch (const std::exception& e) {
    DbgOutputA(3, "CBaseThread(%s): body threw: %s\r\n", thread->m_name.c_str(), e.what());
  } catch (...) {
    DbgOutputA(3, "CBaseThread(%s): body threw\r\n", thread->m_name.c_str());
  }
  thread->m_running.store(false);
  return nullptr;
}

int CBaseThread::StartThread(const char* name, IThreadFuncInterface* body, uint64_t parameter, int stackSize,
                             int stackReserve, int /*flags*/) {
  if (!body) return 0;
  if (m_joinable) {
    if (m_running.load()) {
      DbgOutputA(3, "CBaseThread::StartThread(%s): already running\r\n", m_name.c_str());
      return 0;
    }
    // The earlier body has returned but its pthread was never joined; this must happen before
    // m_thread is overwritten below.
    pthread_join(m_thread, nullptr);
    m_joinable = false;
  }
  m_name = name ? name : "";
  m_body = body;
  m_parameter = parameter;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int stack = stackSize > stackReserve ? stackSize : stackReserve;
  if (stack > 0) {
    size_t size = static_cast<size_t>(stack);
    // The pthread library refuses a stack below this minimum.
    if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attr, size);
  }
  // The worker does not take asynchronous signals meant for the process.
  sigset_t all, old;
  // A new thread inherits the mask of its creator, so everything is blocked just around
  // pthread_create and the caller's mask is put back afterwards.
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  // Set before the thread exists: a short body may clear the flag before pthread_create returns,
  // and a later store would leave it true for good.
  m_running.store(true);
  int rc = pthread_create(&m_thread, &attr, &CBaseThread::Entry, this);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    m_running.store(false);
    DbgOutputA(3, "CBaseThread::StartThread(%s): pthread_create failed (%d)\r\n", m_name.c_str(), rc);
    return 0;
  }
  m_joinable = true;
  return 1;
}

int CBaseThread::StopThread() {
  if (!m_joinable) return 1;
  if (pthread_equal(m_thread, pthread_self())) {
    DbgOutputA(3, "CBaseThread::StopThread(%s): called from the thread itself\r\n", m_name.c_str());
    pthread_detach(m_thread);
    m_joinable = false;
    return 1;
  }
  pthread_join(m_thread, nullptr);
  m_joinable = false;
  return 1;
}

uint64_t CBaseThread::GetThreadHandle() const {
  return m_joinable && m_running.load() ? static_cast<uint64_t>(m_thread) : 0;
}
