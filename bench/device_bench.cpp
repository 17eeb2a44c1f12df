// Receive paths of the streaming devices: how fast a board's byte stream
// goes through the receive thread and the fetch/commit ring to the reader.
#include "commora/SocketUtil.h"
#include "procyra/device/RadarDevice_Serial.h"
#include "procyra/device/RadarDevice_Talon4.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Fetches and commits until total bytes came; answers the bytes received.
size_t Drain(IRadarDevice& device, size_t total) {
  size_t received = 0;
  // Counts empty fetches in a row: any block resets it, so only 40 consecutive misses end the
  // drain early with a short total.
  int idle = 0;
  while (received < total && idle < 40) {
    tagRADAR_DATA_BUFFER block;
    if (!device.FetchDataBuffer(&block, 50)) {
      ++idle;
      continue;
    }
    idle = 0;
    received += static_cast<size_t>(block.length);
    device.CommitDataBuffer(&block);
  }
  return received;
}

void BM_SerialStream(benchmark::State& state) {
  // The master side of a pseudo-terminal plays the board; grantpt and unlockpt must both succeed
  // before the device can open the other side by its name from ptsname.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  CRadarDevice_Serial device;
  if (!device.OpenByPortName(ptsname(master), 256000, 8, 0, 0, 2, 0, 0, 0, 100, 10)) {
    state.SkipWithError("open failed");
    close(master);
    return;
  }
  const size_t total = static_cast<size_t>(state.range(0));
  std::vector<unsigned char> chunk(4096, 0x5A);
  for (auto _ : state) {
    // Writes come from a second thread because the terminal buffers little: a full megabyte
    // written here would block before Drain began to read.
    std::thread board([&] {
      for (size_t sent = 0; sent < total;) {
        // A terminal may take only part of a write, so progress follows the returned count.
        ssize_t n = write(master, chunk.data(), std::min(chunk.size(), total - sent));
        if (n > 0) sent += static_cast<size_t>(n);
      }
    });
    benchmark::DoNotOptimize(Drain(device, total));
    board.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  device.Close();
  close(master);
}
BENCHMARK(BM_SerialStream)->Arg(1 << 20)->UseRealTime();

void BM_Talon4Stream(benchmark::State& state) {
  int dataPort = 0;
  // Port 0 asks the system for a free port, and dataPort receives the one that the device must
  // connect to.
  int listener = SocketListen("127.0.0.1", 0, 1, &dataPort);
  CRadarDevice_Talon4 device;
  int peer = -1;
  std::thread acceptor([&] { peer = SocketAccept(listener, 5000); });
  int opened = device.Open("127.0.0.1", dataPort, 0, nullptr, 2, 0, 0, 0, 100, 10);
  // Joining first makes the acceptor's write to peer visible to the check below.
  acceptor.join();
  if (!opened || peer < 0) {
    state.SkipWithError("connect failed");
    SocketClose(listener);
    return;
  }
  device.Start();
  const size_t total = static_cast<size_t>(state.range(0));
  std::vector<unsigned char> chunk(1 << 16, 0x5A);
  for (auto _ : state) {
    std::thread board([&] {
      for (size_t sent = 0; sent < total; sent += chunk.size())
        SocketSendAll(peer, chunk.data(), static_cast<int>(std::min(chunk.size(), total - sent)));
    });
    benchmark::DoNotOptimize(Drain(device, total));
    board.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  device.Stop();
  device.Close();
  SocketClose(peer);
  SocketClose(listener);
}
// 64 << 20 bytes make 1024 chunks of 65536. Wall time is measured because much of the work runs on
// other threads.
BENCHMARK(BM_Talon4Stream)->Arg(64 << 20)->UseRealTime();

}  // namespace
