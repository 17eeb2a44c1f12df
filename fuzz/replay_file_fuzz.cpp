// Replays arbitrary recordings through the file device, plain and gzip,
// whole, cut short and garbage: it must never crash, a plain or whole gzip
// recording comes back byte for byte, a cut one as a prefix of what was
// written. The first byte picks the form, the second where a cut falls.
#include "procyra/device/RadarDevice_File.h"

#include "commora/BaseString.h"
#include "commora/ZipFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vrx_replay_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

void WriteRaw(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

Bytes ReadRaw(const std::string& path) {
  Bytes bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
}

void WriteGzip(const std::string& path, const Bytes& bytes) {
  CZipFile out;
  if (!out.Open(path.c_str(), "wb1")) std::abort();
  if (!bytes.empty() && out.Write(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
    std::abort();
  if (!out.Close()) std::abort();
}

Bytes Replay(int compressed) {
  CRadarDevice_File device;
  device.SetFolder(Utf8ToWide(Folder().c_str()).c_str());
  device.SetCompressData(compressed);
  device.Start();
  Bytes got;
  for (int empty = 0; empty < 3 && !device.IsReadEnded();) {
    tagRADAR_DATA_BUFFER block{};
    if (!device.FetchDataBuffer(&block, 0)) {
      ++empty;
      continue;
    }
    if (block.length <= 0 || block.length > CRadarDevice_File::kBlockSize) std::abort();
    got.insert(got.end(), block.data, block.data + block.length);
  }
  device.Stop();
  return got;
}

bool IsPrefix(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const int form = data[0] % 4;
  const Bytes content(data + 2, data + size);
  const std::string path = Folder() + (form == 0 ? "/RadarData_1.dat" : "/RadarData_1.gz");
  switch (form) {
    case 0:  // plain
      WriteRaw(path, content);
      if (Replay(0) != content) std::abort();
      break;
    case 1:  // gzip, whole
      WriteGzip(path, content);
      if (Replay(1) != content) std::abort();
      break;
    case 2: {  // gzip, cut where the second byte says
      WriteGzip(path, content);
      Bytes gz = ReadRaw(path);
      gz.resize(gz.size() * data[1] / 256);
      WriteRaw(path, gz);
      // A cut inside the magic leaves a file that is not gzip: read as it is.
      Bytes got = Replay(1);
      if (!IsPrefix(got, content) && !(gz.size() < 2 && got == gz)) std::abort();
      break;
    }
    default:  // garbage read as gzip: bytes without the gzip magic are read as they are
      WriteRaw(path, content);
      {
        Bytes got = Replay(1);
        bool gzipMagic = content.size() >= 2 && content[0] == 0x1f && content[1] == 0x8b;
        if (!gzipMagic && got != content) std::abort();
      }
      break;
  }
  unlink(path.c_str());
  return 0;
}
