// What the register configuration window asks of each of its three panes
// (Signal, Data Output, Firmware Setting).
//
// A pane is a dialog made as a child of the window over the window's
// record copy (it keeps the pointer, never a copy, and owns nothing of
// it). It writes user edits into the record at once and tells the window
// with the notifications of RegSettingNotes.h: ParamChanged posted, the
// others sent (the window is the pane's parent, an IRegSettingNotes).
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
