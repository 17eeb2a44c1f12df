#include "dialvex/controls/DialvexStrings.h"

#include <array>

namespace {

// Each dialog adds its texts here, ordered by id.
constexpr std::array<tagUI_STRING, 0> kStrings{};

}  // namespace

const tagUI_STRING* DialvexStrings(int* count) {
  if (count) *count = static_cast<int>(kStrings.size());
  return kStrings.data();
}
