#include "scoutra/ScoutraStrings.h"

#include <array>

namespace {

// Ordered by id.
constexpr std::array<tagUI_STRING, 1> kStrings{{
    {101, "About(&A)...", "关于(&A)..."},
}};

}  // namespace

const tagUI_STRING* ScoutraStrings(int* count) {
  if (count) *count = static_cast<int>(kStrings.size());
  return kStrings.data();
}
