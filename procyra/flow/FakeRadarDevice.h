// A radar device played by the test: blocks are handed in by the test and
// lent out in order, as a transport lends received blocks (test tree only).
#pragma once

#include "commora/BaseThread.h"
#include "procyra/device/RadarDevice.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pipeline_test {

// Plays a device from a script: AddBlock stores blocks, FetchDataBuffer lends them in order, and
// CommitDataBuffer notes which ones came back. One mutex guards the state and one condition
// variable announces new blocks, commits, a cancel and an unplug, so a test thread and a reading
// thread can work on it together. Start and Stop only count their calls and keep the calling
// thread's name. The register, command and serial number calls are stubs that report 0 or an empty
// text.
class FakeRadarDevice : public IRadarDevice {
public:
  // Queues a block for a later fetch (any thread).
  void AddBlock(const std::vector<unsigned char>& bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Each block has its own heap vector and is never erased, so the pointer lent by a fetch stays
    // valid while m_blocks grows and until the device is destroyed.
    m_blocks.push_back(std::make_unique<std::vector<unsigned char>>(bytes));
    m_changed.notify_all();
  }
  void AddBlock(const std::string& bytes) { AddBlock(std::vector<unsigned char>(bytes.begin(), bytes.end())); }
  // The board vanishes: disconnected, every fetch answers 0 at once.
  void Unplug() {
    std::lock_guard<std::mutex> guard(m_lock);
    // There is no way back from this state, and blocks not yet lent are never handed out.
    m_unplugged = true;
    m_changed.notify_all();
  }

  int Starts() { return Get(m_starts); }
  int Stops() { return Get(m_stops); }
  int Fetches() { return Get(m_fetches); }
  // Counts through Committed, which takes the lock itself; holding m_lock around that call would
  // lock a non-recursive mutex twice.
  int Commits() { return static_cast<int>(Committed().size()); }
  std::vector<int> Committed() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_committed;
  }
  std::string StartThread() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_startThread;
  }
  std::string StopThread() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopThread;
  }
  // Waits (bounded) until n blocks were given back.
  bool WaitCommits(int n) {
    std::unique_lock<std::mutex> guard(m_lock);
    // Returns false when 30 seconds pass first, so a test should assert the result. The wait gives
    // up m_lock, which lets CommitDataBuffer get in.
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return static_cast<int>(m_committed.size()) >= n; });
  }

  // Listeners are not kept, so an unplug shows only through IsConnected and fetches that answer 0.
  void AddRadarDeviceListener(IRadarDeviceListener*, uint64_t) override {}
  void DelRadarDeviceListener(IRadarDeviceListener*) override {}
  void DelAllRadarDeviceListener() override {}
  int IsConnected() override {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unplugged ? 0 : 1;
  }
  int ReConnect() override { return 0; }
  void Close() override {}
  void Start() override {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_starts;
    m_startThread = CBaseThread::CurrentThreadName();
  }
  void Stop() override {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_stops;
    m_stopThread = CBaseThread::CurrentThreadName();
  }
  int StartCmdMode(uint32_t, uint32_t, uint32_t) override { return 0; }
  int StopCmdMode(uint32_t) override { return 0; }
  int IsInCmdMode() override { return 0; }
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override {
    std::unique_lock<std::mutex> guard(m_lock);
    ++m_fetches;
    // The condition is tested before sleeping, so a block, cancel or unplug that came earlier ends
    // the wait at once.
    m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_unplugged || m_cancel || m_next < m_blocks.size(); });
    // A cancel is remembered until a fetch uses it up, so one made between two fetches still ends
    // the next. If a block is waiting too, that fetch lends it and returns 1.
    m_cancel = false;
    if (m_unplugged || m_next >= m_blocks.size()) return 0;
    const std::vector<unsigned char>& block = *m_blocks[m_next];
    out->data = block.data();
    out->length = static_cast<int>(block.size());
    // The handle is the block's index plus one, so the first block does not get a null handle;
    // CommitDataBuffer takes the one off again. Block 0 is lent with handle 1 and noted as 0.
    out->handle = reinterpret_cast<void*>(static_cast<uintptr_t>(m_next + 1));
    ++m_next;
    return 1;
  }
  void CommitDataBuffer(tagRADAR_DATA_BUFFER* block) override {
    std::lock_guard<std::mutex> guard(m_lock);
    // Indexes are noted in the order of return, without a check against the order of lending, so
    // tests can compare the sequence themselves.
    m_committed.push_back(static_cast<int>(reinterpret_cast<uintptr_t>(block->handle)) - 1);
    m_changed.notify_all();
  }
  void CancelRead() override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cancel = true;
    m_changed.notify_all();
  }
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE, int) override { return 0; }
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE, int) override { return 0; }
  int ReadRegisterItemList(eREGISTER_BITTYPE, int, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteRegisterItemList(eREGISTER_BITTYPE, int, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE, int, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override {
    return 0;
  }
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override { return 0; }
  int GetSourceType() override { return 7; }
  void GetVersion(CBaseStringA* out) override {
    if (out) out->Set("");
  }
  int SetSerialNumber(const unsigned char*, int) override { return 0; }
  void GetSerialNumber(CBaseStringA* out) override {
    if (out) out->Set("");
  }
  int ReadCmdData(unsigned char*, int, uint32_t, int) override { return 0; }
  int WriteCmdData(const unsigned char*, int, uint32_t) override { return 0; }
  void CleanCmdBuffer(uint32_t) override {}

private:
  // Takes the counter by reference so that it is read under the lock; passed by value it would be
  // read before the lock is taken.
  int Get(const int& counter) {
    std::lock_guard<std::mutex> guard(m_lock);
    return counter;
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::unique_ptr<std::vector<unsigned char>>> m_blocks;  // guarded by m_lock; stable storage
  // Index of the next block to lend; it only moves forward, and it equals m_blocks.size() when
  // nothing is waiting.
  size_t m_next = 0;
  bool m_unplugged = false;
  bool m_cancel = false;
  int m_starts = 0, m_stops = 0, m_fetches = 0;
  std::vector<int> m_committed;
  std::string m_startThread, m_stopThread;
};

}  // namespace pipeline_test
