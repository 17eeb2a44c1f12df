// The two workers of the Register Edit dialog, "WriteRegister" and
// "ReadRegister", without widgets: each makes one pass over a register
// text (address=value lines, prepared as imports are), writing or reading
// one register per command on the device of the run's source kind, and
// tells its listener how far it got.
//
// Everything a run needs is read on the owner's thread when it starts
// (tagREGEDIT_RUN); a worker touches no control. Its texts reach the
// listener as copies, in order: a progress text after each register
// ("Write 0 / 5 ...": the register just done, counted from 0, of all) and
// at the end one of the four end texts with the outcome. A run succeeds
// when every register was done, when its text held no register, or when
// Stop ended it early; it fails at the first register when there is no
// device of that kind or it is not connected, and at the first refused
// command. Registers written stay written.
//
// Reads append one line per register read (RegEditReadLine) to the read
// text, which only grows for the runner's life: every read's end report
// carries all of it, so a failed read's lines show after the next
// successful one.
//
// Threads: Start, Stop and the destructor on the owner's thread; the
// listener is called on the worker's thread and must not block on the
// owner. The destructor stops both workers; no call reaches the listener
// after it.
#pragma once

#include "commora/BaseThread.h"

#include <atomic>
#include <cstdint>
#include <string>

class CRegEditDevices;

// What a run reads from the dialog when its button is pressed.
struct tagREGEDIT_RUN {
  std::string text;           // the register text (51520)
  int useChipAddress = 0;     // "Chip Addr. 0x" ticked (51505)
  uint8_t chipAddress = 0;    // 51506 as hexadecimal, low 8 bits
  int sourceType = 0;         // the device kind
  int bitType = 0;            // eREGISTER_BITTYPE
};

class IRegEditRunListener {
public:
  virtual ~IRegEditRunListener();
  // After each register (worker thread).
  virtual void OnRegEditRunProgress(int kind, const std::string& status);
  // At the end; readText is the whole read text for a read, empty for a
  // write (worker thread).
  virtual void OnRegEditRunDone(int kind, int ok, const std::string& status, const std::string& readText);
};

class CRegEditRunner : public IThreadFuncInterface {
public:
  enum { RUN_WRITE = 0, RUN_READ = 1 };
  // The end texts, by kind: failure, then success.
  struct tagEND_TEXTS {
    std::string writeFailed = "Write registers failed!";
    std::string writeDone = "Write registers successed!";
    std::string readFailed = "Read registers failed!";
    std::string readDone = "Read registers successed!";
    // Progress: %1 items done, %2 items in all.
    std::string writeProgress = "Write %1 / %2 ...";
    std::string readProgress = "Read %1 / %2 ...";
  };

  // devices and listener must outlive the runner.
  CRegEditRunner(const CRegEditDevices* devices, IRegEditRunListener* listener);
  ~CRegEditRunner() override;
  CRegEditRunner(const CRegEditRunner&) = delete;
  CRegEditRunner& operator=(const CRegEditRunner&) = delete;

  // Texts in the owner's language; set before the first run.
  void SetEndTexts(const tagEND_TEXTS& texts) { m_endTexts = texts; }
  // Starts the worker of kind on run; 0 while that worker still runs (it
  // runs until its end report).
  int Start(int kind, const tagREGEDIT_RUN& run);
  // Asks the worker to stop after the register it is on, and waits for it.
  void Stop(int kind);
  // From Start to the end report.
  int IsRunning(int kind) const;

  unsigned int ThreadProc(uint64_t kind) override;

private:
  struct tagWORKER {
    CBaseThread thread;
    std::atomic<int> stop{0};
    std::atomic<int> busy{0};
    tagREGEDIT_RUN run;  // written by Start while the worker is idle
  };
  // One register of the run; false when it failed.
  bool RunOne(int kind, const tagREGEDIT_RUN& run, uint32_t address, uint32_t value);

  const CRegEditDevices* m_devices;
  IRegEditRunListener* m_listener;
  tagEND_TEXTS m_endTexts;
  tagWORKER m_workers[2];
  std::string m_readText;  // the read worker's only
};
