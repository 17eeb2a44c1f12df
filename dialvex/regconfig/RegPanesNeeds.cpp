#include "dialvex/regconfig/RegPanesNeeds.h"

#include "dialvex/controls/XListCtrl.h"

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiImageList.h"

#include <QStyle>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

IRegSettingPane::~IRegSettingPane() = default;

const char* RegSettingItemFormat(int registerBitType) {
  switch (registerBitType) {
    case REGISTER_A16_D16: return "%04X=%04X\r\n";
    case REGISTER_A32_D32: return "%08X=%08X\r\n";
    default: return "%02X=%04X\r\n";
  }
}

int GetActiveTxChannelCount(const tagRADARPARAMETER* param) {
  return std::max(RadarParameter_GetTxChannelCount(param), 1);
}

double GetChipClockMHz(const tagRADARPARAMETER* param) {
  return RadarParameter_GetChipClockMHz(param->CHIPCONFIGINFO.ChipType);
}

QSize RegListClientSize(const CXListCtrl* list) {
  QSize client = list->contentsRect().size();
  if (list->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
    client.rwidth() -= list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  return client;
}

void RegListSetUp(CXListCtrl* list, CImageList* rowImages, int rowHeight, int headerHeight) {
  rowImages->Create(1, rowHeight, ILC_COLOR32 | ILC_MASK, 1, 0);
  list->SetImageList(rowImages, LVSIL_SMALL);
  list->GetHeaderCtrl()->SetHeight(headerHeight);
  list->ModifyStyle(0, LVS_SINGLESEL);
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                         LVS_EX_SINGLEROW);
  list->SetSelectable(0);
}

void RegListAddColumn(CXListCtrl* list, const QString& title, double share, int format) {
  const int width = RegListClientSize(list).width() - 5;
  list->InsertColumn(list->GetColumnCount(), title, format, static_cast<int>(width * share));
}

std::string RegEditPrepareText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '}' && i + 1 < text.size() && text[i + 1] == ',') {
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '{' || c == '}') continue;
    out += c == ',' ? '=' : c;
  }
  return out;
}

int RegParseInt(const std::string& text) {
  auto skipBlanks = [&text](size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
  };
  size_t i = skipBlanks(0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
  if (ec != std::errc() || magnitude < 0) return 0;
  if (skipBlanks(static_cast<size_t>(end - text.data())) != text.size()) return 0;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}
