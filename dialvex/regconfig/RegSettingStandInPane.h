// The place-holder of a pane of the register configuration window whose
// real dialog is not built yet: an empty child dialog with the pane's
// template id that loads and stores nothing.
//
// GUI thread only.
#pragma once

#include "dialvex/regconfig/RegSettingPane.h"
#include "ui/UiDialog.h"

class CRegSettingStandInPane : public CUiDialog, public IRegSettingPane {
public:
  // templateId: 51100 (Signal), 51200 (Data Output) or 51300 (Firmware).
  CRegSettingStandInPane(int templateId, QWidget* parent);
  ~CRegSettingStandInPane() override;

  void RefreshPane(int chip, int wave, int validate) override;

private:
  tagUI_DLG_TEMPLATE m_template;
};
