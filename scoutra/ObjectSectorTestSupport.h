// Test support of the sector display: a thread that hands changing target
// lists to the window or model, as the detector does, until it goes.
#pragma once

#include "scoutra/ObjectSectorModel.h"

#include <atomic>
#include <functional>
#include <span>
#include <thread>
#include <vector>

class CSectorListThread {
public:
  // apply gets each list on the thread; every fifth is empty (expiry only).
  explicit CSectorListThread(std::function<void(std::span<const tagSECTOR_OBJECT_INFO>)> apply)
      : m_thread([this, apply = std::move(apply)] {
          std::vector<tagSECTOR_OBJECT_INFO> infos(8);
          for (int n = 0; !m_stop.load(); ++n) {
            for (int i = 0; i < 8; ++i) {
              infos[i].id = (n + i) % 150;
              infos[i].range = (n + 3 * i) % 30;
              infos[i].angle = -10.0 - (n * 7 + i * 13) % 160;
            }
            apply(n % 5 ? std::span<const tagSECTOR_OBJECT_INFO>(infos) : std::span<const tagSECTOR_OBJECT_INFO>());
          }
        }) {}
  ~CSectorListThread() {
    m_stop = true;
    m_thread.join();
  }
  CSectorListThread(const CSectorListThread&) = delete;
  CSectorListThread& operator=(const CSectorListThread&) = delete;

private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;  // last: starts once the flag exists
};
