// A shared library loaded at run time by name (dlopen/dlsym).
//
// Load takes a file name (searched the system's usual way) or a path.
// GetSymbol answers null for a missing name or when nothing is loaded.
// Not thread-safe: the owner serialises Load, Free and the use of the
// symbols it took (a symbol must not be called once Free has run).
#pragma once

#include "commora/CommoraExport.h"

#include "commora/BaseString.h"

class COMMORA_API CDynamicLibrary {
public:
  CDynamicLibrary() = default;
  ~CDynamicLibrary();  // frees
  CDynamicLibrary(const CDynamicLibrary&) = delete;
  CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

  // Frees a library loaded before, then loads name. 1 on success; 0 with
  // errorText (when given) set to the loader's reason.
  int Load(const char* name, CBaseStringA* errorText = nullptr);
  void* GetSymbol(const char* symbol) const;
  int IsLoaded() const { return m_handle ? 1 : 0; }
  void Free();

private:
  void* m_handle = nullptr;  // owner thread
};
