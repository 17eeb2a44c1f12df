/*
 * Supplies the out-of-line members of an empty child dialog whose refresh ignores its arguments
 * and changes nothing.
 */
#include "dialvex/regconfig/RegSettingStandInPane.h"

CRegSettingStandInPane::CRegSettingStandInPane(int templateId, QWidget* parent)
    : CUiDialog(&m_template, parent), m_template{templateId, nullptr, nullptr, 1, 1, "黑体", 9, 0, nullptr, 0} {}

CRegSettingStandInPane::~CRegSettingStandInPane() = default;

void CRegSettingStandInPane::RefreshPane(int, int, int) {}
