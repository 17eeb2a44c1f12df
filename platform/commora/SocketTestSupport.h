// Helpers of the socket tests: read from a test peer's socket and compare
// large byte strings readably. Header only; included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>

namespace socket_test {

// Compares byte strings without printing megabytes: on a difference it
// tells the sizes and the first offset that differs.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "got " << actual.size() << " bytes, expected " << expected.size()
                                       << ", first difference at offset " << at;
}

inline std::string ReadToEnd(int fd) {
  std::string all;
  char chunk[65536];
  for (;;) {
    ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) return all;
    all.append(chunk, static_cast<size_t>(n));
  }
}

inline std::string ReadExactly(int fd, size_t count) {
  std::string all;
  char chunk[65536];
  while (all.size() < count) {
    ssize_t n = recv(fd, chunk, std::min(sizeof(chunk), count - all.size()), 0);
    if (n <= 0) break;
    all.append(chunk, static_cast<size_t>(n));
  }
  return all;
}

inline void WaitReadable(int fd) {
  pollfd wait = {fd, POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, 60000), 1);
}

}  // namespace socket_test
