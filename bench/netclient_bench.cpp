// The network client's stream path: another instance's data port on
// loopback, through the client's receive thread and ring buffer, to the
// reader's fetches.
#include "commora/SocketUtil.h"
#include "procyra/device/RadarDevice_NetClient.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

void BM_NetClientStream(benchmark::State& state) {
  int port = 0;
  // The listener must exist before Start, and port receives the number the system picked for port
  // 0.
  int listenFd = SocketListen("127.0.0.1", 0, 1, &port);
  if (listenFd < 0) {
    state.SkipWithError("no loopback listener");
    return;
  }
  CRadarDevice_NetClient device;
  device.SetServer("127.0.0.1", port, -1);
  device.Start();
  int peer = SocketAccept(listenFd, 5000);
  if (peer < 0) {
    state.SkipWithError("no connection");
    SocketClose(listenFd);
    return;
  }
  const size_t total = static_cast<size_t>(state.range(0));
  std::vector<unsigned char> chunk(65536, 0x5A);
  for (auto _ : state) {
    // A second thread sends, because 64 MiB would fill the socket buffers and stall before the
    // first fetch if sent from here.
    std::thread sender([&] {
      // Only whole chunks go out, so total has to be a multiple of 65536; 64 << 20 makes 1024
      // sends.
      for (size_t sent = 0; sent < total; sent += chunk.size())
        SocketSendAll(peer, chunk.data(), static_cast<int>(chunk.size()));
    });
    size_t received = 0;
    int idle = 0;
    // Forty empty fetches in a row end the loop, so a lost byte shows up as a short count instead
    // of a hang.
    while (received < total && idle < 40) {
      tagRADAR_DATA_BUFFER block;
      if (!device.FetchDataBuffer(&block, 50)) {
        ++idle;
        continue;
      }
      idle = 0;
      received += static_cast<size_t>(block.length);
    }
    sender.join();
    if (received < total) state.SkipWithError("stream lost bytes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
  device.Stop();
  SocketClose(peer);
  SocketClose(listenFd);
}

}  // namespace

BENCHMARK(BM_NetClientStream)->Arg(64 << 20)->UseRealTime();
