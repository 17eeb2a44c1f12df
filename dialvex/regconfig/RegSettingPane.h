// What the register configuration window asks of each of its three panes
// (Signal, Data Output, Firmware Setting).
//
// A pane is a dialog made as a child of the window over the window's
// record copy (it keeps the pointer, never a copy, and owns nothing of
// it). It writes user edits into the record at once and tells the window
// with the WM_REGSET_* messages of RegSettingController.h: 1281 posted,
// the others sent (UiPostMessage / SendMessage to its parent).
//
// Threads: GUI thread only.
#pragma once

class IRegSettingPane {
public:
  virtual ~IRegSettingPane();
  // Loads every control from the record for chip index chip (-1: all
  // chips, chip 0 shown) and wave index wave. validate 1 checks the shown
  // values against their bounds at once (after changes elsewhere), 0 only
  // loads (after a reload). The firmware pane loads everything and ignores
  // the arguments.
  virtual void RefreshPane(int chip, int wave, int validate) = 0;
  // Writes the controls that have no change handler of their own into the
  // record; the window calls it before it regenerates and before a save.
  virtual void StoreControls() {}
};
