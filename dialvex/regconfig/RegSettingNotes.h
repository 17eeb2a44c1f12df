// What a pane tells the register configuration window after it wrote a
// user's edit into the record. One type per notification, carrying only
// what the window needs that the record does not hold; the window handles
// each with its own overload.
//
// Plain values; any thread (they are made and handled on the GUI thread).
#pragma once

#include <variant>

namespace RegSetNote {

// The registers follow the record; regenerate: made again from its fields
// first.
struct ParamChanged {
  bool regenerate = false;
  bool operator==(const ParamChanged&) const = default;
};
// The signal pane shows wave (0..3) now.
struct WaveSelected {
  int wave = 0;
  bool operator==(const WaveSelected&) const = default;
};
struct WaveTypeChanged {
  bool operator==(const WaveTypeChanged&) const = default;
};
struct FreqChanged {
  bool operator==(const FreqChanged&) const = default;
};
struct SourceChanged {
  bool operator==(const SourceChanged&) const = default;
};
struct InterfaceChanged {
  bool operator==(const InterfaceChanged&) const = default;
};
struct DspInterfaceChanged {
  bool operator==(const DspInterfaceChanged&) const = default;
};
// Quantise the current wave's frequencies to what the chip realises.
struct FreqFix {
  bool operator==(const FreqFix&) const = default;
};
struct ChipsChanged {
  bool operator==(const ChipsChanged&) const = default;
};
struct TxChanged {
  bool operator==(const TxChanged&) const = default;
};
struct ClockChanged {
  bool operator==(const ClockChanged&) const = default;
};
struct RefreshPanes {
  bool operator==(const RefreshPanes&) const = default;
};

}  // namespace RegSetNote

using tagREGSET_NOTE =
    std::variant<RegSetNote::ParamChanged, RegSetNote::WaveSelected, RegSetNote::WaveTypeChanged,
                 RegSetNote::FreqChanged, RegSetNote::SourceChanged, RegSetNote::InterfaceChanged,
                 RegSetNote::DspInterfaceChanged, RegSetNote::FreqFix, RegSetNote::ChipsChanged,
                 RegSetNote::TxChanged, RegSetNote::ClockChanged, RegSetNote::RefreshPanes>;

// Where a pane's notifications go: the register configuration window (or a
// test's stand-in). GUI thread only.
class IRegSettingNotes {
public:
  virtual ~IRegSettingNotes();
  // Handled at once.
  virtual void SendNote(const tagREGSET_NOTE& note) = 0;
  // Handled after the current event; a burst of posted ParamChanged costs
  // one handling, regenerating when any of them asked to.
  virtual void PostNote(const tagREGSET_NOTE& note) = 0;
};
