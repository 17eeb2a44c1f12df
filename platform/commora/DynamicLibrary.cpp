/*
 * Holds at most one dlopen handle. Load drops the previous one before it checks the new name, so a
 * failed Load leaves nothing loaded.
 */
#include "commora/DynamicLibrary.h"

#include <dlfcn.h>

CDynamicLibrary::~CDynamicLibrary() { Free(); }

int CDynamicLibrary::Load(const char* name, CBaseStringA* errorText) {
  Free();
  if (errorText) errorText->Set("");
  if (!name || !*name) {
    if (errorText) errorText->Set("no library name");
    return 0;
  }
  // RTLD_NOW resolves undefined symbols here, so a missing one fails Load instead of a later call.
  m_handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* reason = dlerror();
    if (errorText) errorText->Set(reason ? reason : "unknown error");
    return 0;
  }
  return 1;
}

void* CDynamicLibrary::GetSymbol(const char* symbol) const {
  if (!m_handle || !symbol) return nullptr;
  return dlsym(m_handle, symbol);
}

void CDynamicLibrary::Free() {
  if (!m_handle) return;
  dlclose(m_handle);
  m_handle = nullptr;
}
