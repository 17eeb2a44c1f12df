// The boundary of every exported function: an exception never crosses it.
// It is logged at level 3 with the export's name, and the export returns
// its failure value (0, null, nothing, or the one given).
//
// Use: return VrxExportGuard(__func__, [&] { ...; });
//      return VrxExportGuard(__func__, -1LL, [&] { ...; });
#pragma once

#include "commora/DbgOutput.h"

#include <exception>
#include <type_traits>
#include <utility>

inline void VrxExportFailed(const char* name, const char* what) noexcept {
  try {
    DbgOutputA(3, "%s: %s\r\n", name, what);
  } catch (...) {
  }
}

template <class R, class F>
R VrxExportGuard(const char* name, R failure, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception& e) {
    VrxExportFailed(name, e.what());
  } catch (...) {
    VrxExportFailed(name, "unknown exception");
  }
  return failure;
}

template <class F>
std::invoke_result_t<F&> VrxExportGuard(const char* name, F&& body) noexcept {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    VrxExportGuard(name, 0, [&] {
      body();
      return 0;
    });
  } else {
    return VrxExportGuard<R>(name, R{}, body);
  }
}
