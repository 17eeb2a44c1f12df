// Processor features of the running machine (x86-64).
//
// One CPUID object answers which instruction sets the processor offers.
// The answers are read when the object is made; asking is cheap and any
// thread may ask. On other architectures every answer is false.
#pragma once

#include "commora/CommoraExport.h"

class COMMORA_API CPUID {
public:
  CPUID();

  bool IsSSE2() const { return m_sse2; }
  bool IsSSSE3() const { return m_ssse3; }
  bool IsAVX() const { return m_avx; }
  bool IsAVX2() const { return m_avx2; }
  // AVX-512 foundation instructions.
  bool IsAVX512() const { return m_avx512; }

private:
  bool m_sse2 = false;    // set once by the constructor
  bool m_ssse3 = false;   // set once by the constructor
  bool m_avx = false;     // set once by the constructor
  bool m_avx2 = false;    // set once by the constructor
  bool m_avx512 = false;  // set once by the constructor
};
