// Processor features of the running machine.
#include "commora/CpuId.h"

CPUID::CPUID() {
#if defined(__x86_64__) || defined(__i386__)
  // Fills the compiler runtime's feature record that the queries below read, so it has to come
  // first.
  __builtin_cpu_init();
  m_sse2 = __builtin_cpu_supports("sse2");
  m_ssse3 = __builtin_cpu_supports("ssse3");
  m_avx = __builtin_cpu_supports("avx");
  m_avx2 = __builtin_cpu_supports("avx2");
  m_avx512 = __builtin_cpu_supports("avx512f");
#endif
}
