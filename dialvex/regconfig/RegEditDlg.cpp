/*
 * Builds a modal register editor and connects its widgets to a controller that holds the record, a
 * set of boards and a runner for background transfers. An edit goes to the controller first, and
 * the view is then updated from what the controller returns, so list rows and controller rows
 * share the same index. Workers never touch widgets: their reports are queued as events that carry
 * their own texts and are handled on the GUI thread. OnInitDialog creates the boards before the
 * runner and the combos that use them, and Teardown releases them in the opposite order. The Save
 * button merely sets a flag, which the close event turns into the dialog's result.
 */
#include "dialvex/regconfig/RegEditDlg.h"

#include "commora/BaseString.h"
#include "commora/FileUtil.h"
#include "dialvex/controls/XEdit.h"
#include "dialvex/regconfig/RegEditText.h"
#include "dialvex/regconfig/RegShownTexts.h"
#include "ui/UiChooser.h"
#include "ui/UiModule.h"
#include "ui/UiNotify.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <vector>

namespace {

// Control ids.
constexpr int IDC_SOURCE = 51502;      // device kind
constexpr int IDC_INTERFACE = 51501;   // configuration interface
constexpr int IDC_DEVICE = 51503;      // serial port or libusb device
constexpr int IDC_BAUDRATE = 51504;
constexpr int IDC_USE_CHIP_ADDR = 51505;
constexpr int IDC_CHIP_ADDR = 51506;
constexpr int IDC_CHIP = 51507;
constexpr int IDC_OPEN = 51508;
constexpr int IDC_VERSION = 51509;
constexpr int IDC_TEXT = 51520;
constexpr int IDC_READ = 51521;
constexpr int IDC_WRITE = 51522;
constexpr int IDC_SAVE = 51523;
constexpr int IDC_SEARCH = 51524;
constexpr int IDC_IMPORT = 51525;
constexpr int IDC_SEGMENT = 51530;
constexpr int IDC_LIST = 51531;
// The menu ids serve twice: as command ids for OnCommand and, turned into text, as the object
// names by which OnImportButton finds an action again.
constexpr int IDM_IMPORT = 51590;
constexpr int IDM_IMPORT_FILE = 51591;
constexpr int IDM_IMPORT_CLIPBOARD = 51592;

// Strings.
constexpr UINT IDS_ERROR = 60000;
constexpr UINT IDS_PROMPT = 60001;
constexpr UINT IDS_OPEN_DEVICE = 60310;
constexpr UINT IDS_CLOSE_DEVICE = 60311;
constexpr UINT IDS_WRITE_FAILED = 60321;
constexpr UINT IDS_WRITE_DONE = 60322;
constexpr UINT IDS_READ_FAILED = 60323;
constexpr UINT IDS_READ_DONE = 60324;
constexpr UINT IDS_SECTIONS_LEFT_OUT = 60325;
constexpr UINT IDS_IMPORT_LISTS = 60326;
constexpr UINT IDS_USB_ADAPTER = 60454;

// Shared by the search edit and the cell editor; a "0x" prefix cannot be typed, since x is not in
// the set.
constexpr const char* kHexChars = "0123456789ABCDEFabcdef";

// The list's columns: number, address, value, insert button, delete button.
enum { COL_INDEX, COL_ADDRESS, COL_VALUE, COL_INSERT, COL_DELETE };

// The template: the register half on the left, the board half on the
// right, the bit buttons in two rows of 16 (bits 31..16 above 15..0).
std::vector<tagUI_DLG_ITEM> MakeItems() {
  std::vector<tagUI_DLG_ITEM> items = {
      {-1, UI_GROUPBOX, "Modify Register", "修改寄存器", 5, 3, 300, 292},
      {-1, UI_STATIC, "Chip", "芯片", 12, 18, 20, 8},
      {IDC_CHIP, UI_COMBOBOX, nullptr, nullptr, 34, 16, 40, 12},
      {-1, UI_STATIC, "Type", "类型", 80, 18, 22, 8},
      {IDC_SEGMENT, UI_COMBOBOX, nullptr, nullptr, 104, 16, 70, 12},
      {IDC_SAVE, UI_PUSHBUTTON, "Save", "保存", 184, 15, 52, 14},
      {IDC_IMPORT, UI_PUSHBUTTON, "Import...", "导入...", 242, 15, 56, 14},
      {-1, UI_STATIC, "Search Register by Addr(0x)", "按地址搜索寄存器(0x)", 12, 38, 110, 8},
      {IDC_SEARCH, UI_CUSTOM, nullptr, nullptr, 124, 36, 80, 12, 0, &CXEdit::Create},
      {IDC_LIST, UI_CUSTOM, nullptr, nullptr, 12, 52, 286, 156, 0, &CXListCtrl::Create},
      {-1, UI_STATIC, "31", "31", 12, 212, 16, 8},
      {-1, UI_STATIC, "23", "23", 148, 212, 16, 8},
      {-1, UI_STATIC, "16", "16", 267, 212, 16, 8},
      {-1, UI_STATIC, "15", "15", 12, 236, 16, 8},
      {-1, UI_STATIC, "7", "7", 148, 236, 16, 8},
      {-1, UI_STATIC, "0", "0", 267, 236, 16, 8},
      {-1, UI_STATIC, "Double click empty item to add new register", "双击空白处添加新寄存器", 12, 264, 286, 8},
      {-1, UI_GROUPBOX, "Read/Write Register", "读写寄存器", 310, 3, 205, 292},
      {-1, UI_STATIC, "Data Source", "数据源", 317, 18, 50, 8},
      {IDC_SOURCE, UI_COMBOBOX, nullptr, nullptr, 370, 16, 70, 12},
      {-1, UI_STATIC, "Conf. intf.", "配置接口", 317, 34, 50, 8},
      {IDC_INTERFACE, UI_COMBOBOX, nullptr, nullptr, 370, 32, 70, 12},
      {-1, UI_STATIC, "Device Num.", "设备号", 317, 50, 50, 8},
      {IDC_DEVICE, UI_COMBOBOX, nullptr, nullptr, 370, 48, 70, 12},
      {-1, UI_STATIC, "Baudrate", "波特率", 317, 66, 50, 8},
      {IDC_BAUDRATE, UI_EDIT, nullptr, nullptr, 370, 64, 70, 12},
      {IDC_OPEN, UI_PUSHBUTTON, "Open Device", "打开设备", 446, 15, 62, 14},
      {IDC_VERSION, UI_STATIC, "Unknown", "未知", 446, 34, 62, 8},
      {IDC_TEXT, UI_EDIT, nullptr, nullptr, 317, 84, 191, 168, UI_STYLE_MULTILINE},
      {IDC_USE_CHIP_ADDR, UI_CHECKBOX, "Chip Addr. 0x", "芯片地址 0x", 317, 258, 64, 10},
      {IDC_CHIP_ADDR, UI_EDIT, nullptr, nullptr, 382, 257, 30, 12},
      {IDC_WRITE, UI_PUSHBUTTON, "Write Register", "写寄存器", 317, 276, 90, 14},
      {IDC_READ, UI_PUSHBUTTON, "Read Register", "读寄存器", 418, 276, 90, 14},
  };
  // Bit 31 gets column 0 and x 12, bit 23 column 8 and x 148, bit 16 column 15 and x 267, which
  // lines the buttons up with the static labels above. Bits 15 to 0 repeat the same columns one
  // row lower.
  for (int bit = 31; bit >= 0; --bit) {
    const int column = 15 - bit % 16;
    items.push_back({CRegEditDlg::kFirstBitButton + bit, UI_PUSHBUTTON, "0", "0", 12 + 17 * column,
                     bit >= 16 ? 221 : 245, 16, 12});
  }
  return items;
}

// Both objects are static because the template keeps a bare pointer into the vector and the dialog
// gets a pointer to the template. The vector has to be complete before the template takes its data
// pointer and size.
const tagUI_DLG_TEMPLATE& RegEditTemplate() {
  static const std::vector<tagUI_DLG_ITEM> items = MakeItems();
  static const tagUI_DLG_TEMPLATE tpl{51500, "Register Edit", "寄存器编辑", 520, 300, "黑体", 9, 0, items.data(),
                                      static_cast<int>(items.size())};
  return tpl;
}

// A worker's texts travelling with its message: lParam points at them
// while the message is handled; a message dropped from the queue takes
// them along.
struct tagREGEDIT_RUN_TEXT {
  std::string status;
  std::string readText;
};

class CRegEditTextMessage : public CUiMessageEvent {
public:
  CRegEditTextMessage(UINT msg, uint64_t wParam, tagREGEDIT_RUN_TEXT text)
      : CUiMessageEvent(msg, wParam, 0), m_text(std::move(text)) {
    // Set in the body because m_text does not exist yet while the base class is constructed. The
    // address is that of this object's own member, so it is valid for as long as the event lives.
    lParam = reinterpret_cast<int64_t>(&m_text);
  }

private:
  tagREGEDIT_RUN_TEXT m_text;
};

// The result may be used while the message is being handled and not kept: the texts die with the
// event. An lParam of 0 gives null.
const tagREGEDIT_RUN_TEXT* TextOf(int64_t lParam) { return reinterpret_cast<const tagREGEDIT_RUN_TEXT*>(lParam); }

// Q and S convert between UTF-8 std::string and QString; the controller and the runner work with
// the former, the widgets with the latter.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

QComboBox* Combo(const CUiDialog* dlg, int id) { return qobject_cast<QComboBox*>(dlg->GetDlgItem(id)); }

// The selected item's data; fallback without a selection.
uint64_t ComboData(const CUiDialog* dlg, int id, uint64_t fallback) {
  // An empty combo has index -1, so an empty device list, for instance, yields the fallback
  // instead of the data of an item.
  QComboBox* combo = Combo(dlg, id);
  if (!combo || combo->currentIndex() < 0) return fallback;
  return combo->currentData().toULongLong();
}

}  // namespace

// Boards, runner, menu and waiting dialog are not made here but in OnInitDialog, so Teardown must
// also cope with a dialog that was never run.
CRegEditDlg::CRegEditDlg(const tagRADARPARAMETER* record, QWidget* parent, int readOnly)
    : CUiDialog(&RegEditTemplate(), parent), m_controller(record), m_readOnly(readOnly) {}

CRegEditDlg::~CRegEditDlg() { Teardown(); }

// Tears down as soon as the modal loop ends, so no worker is running when the caller reads the
// result. The controller and its record are kept until the dialog object itself is destroyed.
long long CRegEditDlg::DoModal() {
  long long result = CUiDialog::DoModal();
  Teardown();
  return result;
}

// Runs after the modal loop and again from the destructor. Each pointer is reset or set to null
// once released, so the second pass finds nothing left to free.
void CRegEditDlg::Teardown() {
  // Workers first: nothing may post to the dialog once it goes.
  m_runner.reset();
  // The list outlives this part of the dialog: it must not call back.
  if (CXListCtrl* list = List()) {
    list->SetCreateEditListener(nullptr, 0);
    list->SetListener(nullptr, 0);
    list->viewport()->removeEventFilter(this);
    disconnect(list, nullptr, this, nullptr);
  }
  // The menu is also a child of the dialog; deleting it here removes it from its parent, so Qt
  // does not delete it a second time.
  delete m_menu;
  m_menu = nullptr;
  if (m_waiting) VRX_WaitingDlg_Destroy(m_waiting);
  m_waiting = nullptr;
  // Last, because the runner was given a plain pointer to these devices and must be gone before
  // them.
  m_devices.reset();
}

CXListCtrl* CRegEditDlg::List() const { return dynamic_cast<CXListCtrl*>(GetDlgItem(IDC_LIST)); }

// The order of the steps matters: filling the device combo through OnSourceChanged needs
// m_devices, and ShowList needs the list columns, the pictures and a list selected in the
// controller.
bool CRegEditDlg::OnInitDialog() {
  // 1. The waiting dialog, the import menu, the baud rate.
  m_waiting = VRX_WaitingDlg_Create(this);
  m_menu = new QMenu(this);
  m_menu->setObjectName(QString::number(IDM_IMPORT));
  struct {
    int id;
    const char* english;
    const char* chinese;
  } entries[] = {{IDM_IMPORT_FILE, "Import from file...", "从文件导入..."},
                 {IDM_IMPORT_CLIPBOARD, "Import/Add from clipboard", "从剪贴板导入/添加..."}};
  for (const auto& entry : entries) {
    QAction* action = m_menu->addAction(QString::fromUtf8(UiGetLanguage() == UI_LANG_CHINESE ? entry.chinese
                                                                                               : entry.english));
    action->setObjectName(QString::number(entry.id));
    // The id is captured by value because the entries array is gone once this method returns, long
    // before the user picks an action.
    connect(action, &QAction::triggered, this, [this, id = entry.id] { OnCommand(id); });
  }
  SetDlgItemText(IDC_BAUDRATE, "256000");
  static_cast<QPlainTextEdit*>(GetDlgItem(IDC_TEXT))->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  // 2. The cell pictures and the search edit: every accepted character
  // reaches the dialog at once.
  const int pictures[4] = {50150, 50151, 50152, 50153};
  for (int i = 0; i < 4; ++i) m_pictures[i] = std::make_unique<Gdiplus::Bitmap>(UiLoadPng(pictures[i]));
  auto* search = dynamic_cast<CXEdit*>(GetDlgItem(IDC_SEARCH));
  search->SetAllowedChars(kHexChars, UiLoadString(IDS_REGTEXT_HEX_ONLY));
  search->SetNotifyOnCommit(0);
  connect(CUiNotifier::Of(search), &CUiNotifier::Notified, this, [this](int, UINT code) {
    if (code == EN_CHANGE) OnSearchChanged();
  });

  // 3. The list.
  CXListCtrl* list = List();
  list->SetPassEmptyClicks(1);
  list->SetListener(this, 0);
  list->SetCreateEditListener(this, 0);
  list->GetHeaderCtrl()->SetHeight(28);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // An image list one pixel wide and 28 high, used for no pictures: the small image list sets the
  // height of the rows, here enough for the 20 by 20 cell buttons. It is a member so that it stays
  // alive as long as the list refers to it.
  m_rowHeight.Create(1, 28, ILC_COLOR32 | ILC_MASK, 1, 1);
  list->SetImageList(&m_rowHeight, LVSIL_SMALL);
  list->ModifyStyle(0, LVS_SINGLESEL);
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                         LVS_EX_SINGLEROW);
  // The client width beside the vertical scroll bar (the viewport is laid
  // out only when the dialog shows).
  const int client = list->contentsRect().width() - list->verticalScrollBar()->sizeHint().width();
  // The fixed columns take 50 + 32 + 32 = 114, and 2 more are left spare. A client width of 516
  // gives the address and value columns 200 each, 514 in all, so no horizontal scrolling is
  // needed.
  const int half = static_cast<int>((client - 116) * 0.5);
  list->InsertColumn(COL_INDEX, UiLoadString(IDS_REGTEXT_COL_INDEX), LVCFMT_CENTER | LVCFMT_FIXED_WIDTH, 50);
  list->InsertColumn(COL_ADDRESS, UiLoadString(IDS_REGTEXT_COL_ADDRESS), LVCFMT_CENTER | LVCFMT_FIXED_WIDTH, half);
  list->InsertColumn(COL_VALUE, UiLoadString(IDS_REGTEXT_COL_VALUE), LVCFMT_CENTER | LVCFMT_FIXED_WIDTH, half);
  list->InsertColumn(COL_INSERT, "", LVCFMT_CENTER | LVCFMT_FIXED_WIDTH, 32);
  list->InsertColumn(COL_DELETE, "", LVCFMT_CENTER | LVCFMT_FIXED_WIDTH, 32);
  // A Qt scroll area receives its mouse events on the viewport, so the filter for double clicks
  // goes there and not on the list itself.
  list->viewport()->installEventFilter(this);
  connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { OnListClicked(index.row()); });

  // The boards (closed) and their workers.
  m_devices = std::make_unique<CRegEditDevices>();
  m_runner = std::make_unique<CRegEditRunner>(m_devices.get(), this);
  // All texts the workers report with are loaded here on the GUI thread and handed over as plain
  // strings.
  CRegEditRunner::tagEND_TEXTS texts;
  texts.writeFailed = S(UiLoadString(IDS_WRITE_FAILED));
  texts.writeDone = S(UiLoadString(IDS_WRITE_DONE));
  texts.readFailed = S(UiLoadString(IDS_READ_FAILED));
  texts.readDone = S(UiLoadString(IDS_READ_DONE));
  texts.writeProgress = S(UiLoadString(IDS_REGTEXT_WRITE_PROGRESS));
  texts.readProgress = S(UiLoadString(IDS_REGTEXT_READ_PROGRESS));
  m_runner->SetEndTexts(texts);
  SetDlgItemText(IDC_OPEN, UiLoadString(IDS_OPEN_DEVICE));

  // 4. The combos and the check box.
  QComboBox* chip = Combo(this, IDC_CHIP);
  // The item index is the chip number; OnChipChanged and SyncCombos pass the one for the other
  // without looking at the text.
  for (int k = 0; k < m_controller.ChipCount(); ++k) chip->addItem(QString::number(k));
  chip->setCurrentIndex(chip->count() > 0 ? 0 : -1);
  QComboBox* segment = Combo(this, IDC_SEGMENT);
  for (int s = 0; s < CRegEditController::kSegmentCount; ++s) segment->addItem(CRegEditController::SegmentTitle(s));
  QComboBox* configInterface = Combo(this, IDC_INTERFACE);
  const char* interfaces[] = {"IIC", "SPI", "UART"};
  for (int i = 0; i < 3; ++i) configInterface->addItem(interfaces[i], i);
  // findData returns -1 for a stored value outside 0 to 2; the combo then shows no selection and
  // the record keeps its value until the user picks one.
  configInterface->setCurrentIndex(configInterface->findData(GetRadarParameter()->CHIPCONFIGINFO.ConfigInterface));
  QComboBox* source = Combo(this, IDC_SOURCE);
  const char* sources[] = {"COM", "LIBUSB", "Talon2", "Talon4"};
  // The item data counts up from RADAR_SOURCE_SERIAL, so the order of these names must match the
  // order of the source kind values.
  for (int i = 0; i < 4; ++i) source->addItem(sources[i], RADAR_SOURCE_SERIAL + i);
  source->addItem(UiLoadString(IDS_USB_ADAPTER), RADAR_SOURCE_SERIAL + 4);
  source->setCurrentIndex(0);
  // The activated signal comes from a choice by the user, not from setCurrentIndex. SyncCombos can
  // therefore move the combos without selecting a list or overwriting the chip address.
  connect(chip, &QComboBox::activated, this, [this] { OnChipChanged(); });
  connect(segment, &QComboBox::activated, this, [this] { OnSegmentChanged(); });
  connect(source, &QComboBox::activated, this, [this] { OnSourceChanged(); });
  connect(configInterface, &QComboBox::activated, this, [this] { OnInterfaceChanged(); });
  // Called by hand because setCurrentIndex above does not raise activated. It sets the record
  // copy's SourceType to the serial kind, whatever the caller's record held, and fills the device
  // combo.
  OnSourceChanged();
  static_cast<QAbstractButton*>(GetDlgItem(IDC_USE_CHIP_ADDR))
      ->setChecked(GetRadarParameter()->CHIPCONFIGINFO.ChipAddrSupport != 0);

  // 5. The first filled list of chip 0.
  m_controller.SelectAutomatically(chip->currentIndex());
  SyncCombos();
  ShowList();
  // ShowList and EnableRunButtons check the flag again, because they run later and would otherwise
  // enable the upper bit buttons or the write button.
  if (m_readOnly) {
    for (int id : {IDC_SAVE, IDC_IMPORT, IDC_WRITE}) GetDlgItem(id)->setEnabled(false);
    for (int bit = 0; bit < 32; ++bit) GetDlgItem(kFirstBitButton + bit)->setEnabled(false);
  }
  return true;
}

// ---------------------------------------------------------------- the list

void CRegEditDlg::SyncCombos() {
  // Needed wherever the controller picks the list itself, at the start and after an import. A chip
  // number beyond the combo's items clears the selection.
  Combo(this, IDC_CHIP)->setCurrentIndex(m_controller.Chip() < Combo(this, IDC_CHIP)->count() ? m_controller.Chip()
                                                                                                : -1);
  Combo(this, IDC_SEGMENT)->setCurrentIndex(m_controller.Segment());
}

// Fills a row that already exists in both the controller and the list. It is used for whole
// rebuilds as well as for single new rows.
void CRegEditDlg::SetRowCells(int row) {
  CXListCtrl* list = List();
  for (int col = COL_INDEX; col <= COL_VALUE; ++col) list->SetItemText(row, col, Q(m_controller.RowText(row, col)));
  list->GetCell(row, COL_VALUE)->bEdit = m_readOnly ? 0 : 1;
  if (m_readOnly) return;  // no row buttons either
  for (int col : {COL_INSERT, COL_DELETE}) {
    list->SetItemButton(row, col, QString(), 20, 20, 0);
    tagXLISTCTRL_CELL* cell = list->GetCell(row, col);
    // Pictures 0 and 1 belong to the insert button, 2 and 3 to the delete button. The cell gets
    // bare pointers; m_pictures keeps the ownership.
    cell->pButtonImage = m_pictures[col == COL_INSERT ? 0 : 2].get();
    cell->pButtonImageDown = m_pictures[col == COL_INSERT ? 1 : 3].get();
    cell->pButtonImageDisabled = nullptr;
    list->InvalidateItem(row, col);
  }
}

// Rebuilds the view from the controller's current list, with painting off so that the rows do not
// appear one by one. The lower 16 bit buttons are not touched, since only the upper half depends
// on the chosen list.
void CRegEditDlg::ShowList() {
  CXListCtrl* list = List();
  list->setUpdatesEnabled(false);
  list->DeleteAllItems();
  for (int row = 0; row < m_controller.RowCount(); ++row) {
    list->InsertItem(row, QString());
    SetRowCells(row);
  }
  list->setUpdatesEnabled(true);
  for (int bit = 16; bit < 32; ++bit)
    GetDlgItem(kFirstBitButton + bit)->setEnabled(!m_readOnly && m_controller.UpperBitsEnabled());
}

// After a row is inserted or removed, the numbers from that position on are stale; addresses and
// values moved along with their rows and need no update.
void CRegEditDlg::Renumber(int fromRow) {
  for (int row = fromRow; row < List()->GetItemCount(); ++row)
    List()->SetItemText(row, COL_INDEX, Q(m_controller.RowText(row, COL_INDEX)));
}

void CRegEditDlg::ShowBits() {
  // Bits 0x80000001 would show "1" on the buttons of bits 31 and 0 and "0" on the other 30.
  const uint32_t bits = m_controller.Bits();
  for (int bit = 0; bit < 32; ++bit) SetDlgItemText(kFirstBitButton + bit, (bits >> bit) & 1u ? "1" : "0");
}

// Gives -1 without a selection; the bit buttons pass that on to the controller, which decides
// whether anything is toggled.
int CRegEditDlg::SelectedRow() const {
  CXListCtrl* list = List();
  for (int row = 0; row < list->GetItemCount(); ++row)
    if (list->GetItemState(row, LVIS_SELECTED)) return row;
  return -1;
}

// Selecting by code does not raise the view's clicked signal, so OnListClicked does not run and
// the caller has to refresh the bit buttons.
void CRegEditDlg::SelectRow(int row) {
  CXListCtrl* list = List();
  list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list->scrollTo(list->model()->index(row, COL_INDEX));
}

void CRegEditDlg::OnChipChanged() {
  const int chip = Combo(this, IDC_CHIP)->currentIndex();
  // Replaces whatever address was typed for the previous chip, so that the next run does not use
  // it for the new one by mistake.
  SetDlgItemText(IDC_CHIP_ADDR, Q(m_controller.ChipAddressText(chip)));
  m_controller.Select(chip, Combo(this, IDC_SEGMENT)->currentIndex());
  ShowList();
}

void CRegEditDlg::OnSegmentChanged() {
  m_controller.Select(Combo(this, IDC_CHIP)->currentIndex(), Combo(this, IDC_SEGMENT)->currentIndex());
  ShowList();
}

void CRegEditDlg::OnInterfaceChanged() {
  // Stored at once in the dialog's record copy, as 0 for "IIC", 1 for "SPI" and 2 for "UART".
  GetRadarParameter()->CHIPCONFIGINFO.ConfigInterface = static_cast<int>(ComboData(this, IDC_INTERFACE, 0));
}

void CRegEditDlg::OnSearchChanged() {
  const int row = m_controller.Search(S(GetDlgItemText(IDC_SEARCH)));
  // No match leaves the selection and the bit buttons as they were, which is usual while an
  // address is still being typed.
  if (row < 0) return;
  SelectRow(row);
  ShowBits();
}

void CRegEditDlg::OnListClicked(int row) {
  // The controller must learn of the click first, because ShowBits reads the bits from it and not
  // from the list.
  m_controller.ClickRow(row);
  ShowBits();
}

void CRegEditDlg::OnEmptyDoubleClick() {
  if (m_readOnly) return;
  // The returned index is the row's place at the end of the controller's list. No renumbering is
  // needed because no row follows it.
  const int row = m_controller.AppendAllOnes();
  List()->InsertItem(row, QString());
  SetRowCells(row);
}

// The controller changes its list first and returns the position; a negative one means it changed
// nothing, and the view must then stay as it is to keep the indexes equal.
void CRegEditDlg::OnCellAction(int row, int col) {
  if (m_readOnly) return;
  CXListCtrl* list = List();
  if (col == COL_INSERT) {
    const int at = m_controller.InsertAllOnesAfter(row);
    if (at < 0) return;
    list->InsertItem(at, QString());
    SetRowCells(at);
    Renumber(at);
  } else if (col == COL_DELETE) {
    const int at = m_controller.RemoveRow(row);
    if (at < 0) return;
    list->DeleteItem(at);
    Renumber(at);
  }
}

CXEdit* CRegEditDlg::CreateXListCtrlEdit(uint64_t) {
  auto* editor = new CXEdit();
  editor->SetAllowedChars(kHexChars, UiLoadString(IDS_REGTEXT_HEX_ONLY));
  editor->SetConsumeUnchangedFocusLoss(0);
  return editor;
}

int CRegEditDlg::CanXListCtrlEditCell(uint64_t, int, int col) { return col != COL_INDEX && !m_readOnly ? 1 : 0; }

// The text goes both ways: the controller takes what was typed and gives back the text to display,
// so the cell shows the stored value and not the raw input. Columns other than the value are left
// alone and return 0.
int CRegEditDlg::OnXListCtrlEditText(uint64_t, int row, int col, QString& text) {
  if (col != COL_VALUE) return 0;
  text = Q(m_controller.EditValue(row, S(text)));
  ShowBits();
  return 1;
}

// Column 3 and row 5 travel as 0x0000000300000005, which OnMessage splits again. The cast of the
// row to 32 unsigned bits stops a negative row from spreading its sign into the column half.
void CRegEditDlg::OnXListCtrlButtonClicked(uint64_t, int row, int col, uint64_t buttonData) {
  // The list is still handling the click: change its rows afterwards.
  PostMessage(WM_REGEDIT_CELL_ACTION, (static_cast<uint64_t>(col) << 32) | static_cast<uint32_t>(row),
              static_cast<int64_t>(buttonData));
}

bool CRegEditDlg::eventFilter(QObject* watched, QEvent* event) {
  CXListCtrl* list = List();
  if (list && watched == list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    int row = -1, col = -1;
    list->HitTestCell(mouse->position().toPoint(), &row, &col, nullptr, nullptr);
    // A row below 0 from the hit test means that the pointer is over empty space; double clicks on
    // existing rows go on to the list as usual.
    if (mouse->button() == Qt::LeftButton && row < 0) {
      OnEmptyDoubleClick();
      return true;  // the new row may lie under the pointer now
    }
  }
  return CUiDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- imports

void CRegEditDlg::OnImportButton() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Checked each time the menu opens, because the clipboard can change between two uses.
  m_menu->findChild<QAction*>(QString::number(IDM_IMPORT_CLIPBOARD))->setEnabled(data && data->hasText());
  const QSize size = m_menu->sizeHint();
  // Shifted left by the menu's width, so that it opens with its right edge at the pointer.
  m_menu->exec(QCursor::pos() - QPoint(size.width(), 0));
}

void CRegEditDlg::OnImportFile() {
  const QString start = QString::fromStdString(GetProgramFolder()) + "Radar_Config.ini";
  QString path;
  if (!UiChooseOpenFile(this, QString(), start, UiLoadString(IDS_REGTEXT_IMPORT_FILTER), &path))
    return;
  unsigned char* bytes = nullptr;
  const std::wstring wide = path.toStdWString();
  const int length = ReadFileDataW(wide.c_str(), &bytes);
  // The bytes are copied before the buffer is released. A length of zero or less gives an empty
  // text, which the controller then judges like any other.
  const std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length > 0 ? length : 0));
  ReleaseFileData(bytes);
  int leftOut = 0;
  // A refused import ends here, with the combos, the list view and the user's screen unchanged.
  if (!m_controller.ImportFile(text, &leftOut)) return;
  SyncCombos();
  ShowList();
  ReportImport(leftOut);
}

void CRegEditDlg::OnImportClipboard() {
  int leftOut = 0;
  const int appended = m_controller.ImportClipboard(S(QGuiApplication::clipboard()->text()), &leftOut);
  // A negative result means that the text replaced every list, as a file does, so the whole view
  // is rebuilt. Otherwise it is the number of rows added to the end of the current list.
  if (appended < 0) {
    SyncCombos();
    ShowList();
    ReportImport(leftOut);
    return;
  }
  CXListCtrl* list = List();
  // With 12 rows now, 2 of them appended, the loop adds rows 10 and 11; with none appended it does
  // nothing.
  for (int row = m_controller.RowCount() - appended; row < m_controller.RowCount(); ++row) {
    list->InsertItem(row, QString());
    SetRowCells(row);
  }
}

void CRegEditDlg::ReportImport(int leftOut) {
  // The import replaced every list: say which it filled and which it left empty.
  QString text = UiLoadString(IDS_IMPORT_LISTS).arg(Q(m_controller.FilledListsText()), Q(m_controller.EmptyListsText()));
  if (leftOut > 0) text += QStringLiteral("\n") + UiLoadString(IDS_SECTIONS_LEFT_OUT).arg(leftOut);
  UiMessageBox(this, text, UiLoadString(IDS_PROMPT), MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------- boards

void CRegEditDlg::OnSourceChanged() {
  GetRadarParameter()->CHIPCONFIGINFO.SourceType = static_cast<int>(ComboData(this, IDC_SOURCE, RADAR_SOURCE_SERIAL));
  QComboBox* devices = Combo(this, IDC_DEVICE);
  devices->clear();
  const int kind = GetRadarParameter()->CHIPCONFIGINFO.SourceType;
  // The data is stored as a 64-bit value because a libusb entry has its port in the upper 32 bits,
  // and ComboData reads it back at the same width.
  for (const tagREGEDIT_DEVICE_ITEM& item : m_devices->DeviceItems(kind))
    devices->addItem(Q(item.text), QVariant::fromValue<qulonglong>(item.data));
  devices->setCurrentIndex(devices->count() > 0 ? 0 : -1);
}

// The record's SourceType still names the kind that was opened, since ShowDeviceState disables the
// source combo while a device is open.
void CRegEditDlg::OnOpenCloseDevice() {
  const int kind = GetRadarParameter()->CHIPCONFIGINFO.SourceType;
  if (m_devices->IsOpen()) {
    m_devices->Close(kind);
  } else {
    // Text that is not a number gives a baud rate of 0, which is passed to Open as it is.
    const int baud = GetDlgItemText(IDC_BAUDRATE).toInt();
    QString failure;
    if (!m_devices->Open(*GetRadarParameter(), baud, ComboData(this, IDC_DEVICE, 0), &failure))
      UiMessageBox(this, failure, UiLoadString(IDS_ERROR), MB_OK | MB_ICONERROR);
  }
  ShowDeviceState();
}

void CRegEditDlg::ShowDeviceState() {
  const bool open = m_devices->IsOpen() != 0;
  // Read just while a device is open, so the last version stays visible after closing.
  if (open) SetDlgItemText(IDC_VERSION, Q(m_devices->Version(GetRadarParameter()->CHIPCONFIGINFO.SourceType)));
  SetDlgItemText(IDC_OPEN, UiLoadString(open ? IDS_CLOSE_DEVICE : IDS_OPEN_DEVICE));
  for (int id : {IDC_INTERFACE, IDC_SOURCE, IDC_DEVICE, IDC_BAUDRATE}) GetDlgItem(id)->setEnabled(!open);
}

void CRegEditDlg::EnableRunButtons() {
  // Either worker blocks all three buttons, since a read, a write and a close would share the same
  // device.
  const bool idle = !m_runner->IsRunning(CRegEditRunner::RUN_WRITE) && !m_runner->IsRunning(CRegEditRunner::RUN_READ);
  for (int id : {IDC_WRITE, IDC_READ, IDC_OPEN}) GetDlgItem(id)->setEnabled(idle && !(m_readOnly && id == IDC_WRITE));
}

// Copies everything the worker needs out of the widgets and the record into run, here on the GUI
// thread. Later changes in the dialog do not affect a run under way.
void CRegEditDlg::OnRun(int kind) {
  tagREGEDIT_RUN run;
  run.text = S(static_cast<QPlainTextEdit*>(GetDlgItem(IDC_TEXT))->toPlainText());
  run.useChipAddress = static_cast<QAbstractButton*>(GetDlgItem(IDC_USE_CHIP_ADDR))->isChecked() ? 1 : 0;
  // Only the low byte is kept: 1A5 becomes A5.
  run.chipAddress = static_cast<uint8_t>(RegEditParseHex(S(GetDlgItemText(IDC_CHIP_ADDR))) & 0xFF);
  run.sourceType = GetRadarParameter()->CHIPCONFIGINFO.SourceType;
  run.bitType = GetRadarParameter()->CHIPCONFIGINFO.RegisterBitType;
  m_runner->Start(kind, run);
  // After Start, so that the new worker already counts as running when the buttons are set.
  EnableRunButtons();
}

void CRegEditDlg::OnRegEditRunProgress(int kind, const std::string& status) {
  // postEvent may be called from a worker thread, and the event queue takes ownership of the
  // event. The strings are copied into it, so the worker may reuse its own at once.
  QCoreApplication::postEvent(
      this, new CRegEditTextMessage(kind == CRegEditRunner::RUN_WRITE ? WM_REGEDIT_WRITE_PROGRESS
                                                                        : WM_REGEDIT_READ_PROGRESS,
                                    0, {status, std::string()}));
}

void CRegEditDlg::OnRegEditRunDone(int kind, int ok, const std::string& status, const std::string& readText) {
  QCoreApplication::postEvent(
      this, new CRegEditTextMessage(kind == CRegEditRunner::RUN_WRITE ? WM_REGEDIT_WRITE_DONE : WM_REGEDIT_READ_DONE,
                                    static_cast<uint64_t>(ok), {status, readText}));
}

// Sending the queued events calls this method again through OnMessage; those inner calls see
// m_inBurst set, store their text and return. With "1", "2" and "3" waiting, the outer call shows
// "3" once.
void CRegEditDlg::OnProgress(UINT msg, const std::string& status) {
  m_burstStatus = status;
  if (m_inBurst) return;
  // Take the rest of a burst at once; only its newest text shows.
  m_inBurst = true;
  // Limited to this one message type, so that a queued end message is not handled in the middle of
  // the burst.
  QCoreApplication::sendPostedEvents(this, UiMessageEventType(msg));
  m_inBurst = false;
  VRX_WaitingDlg_Show(m_waiting, 0, 0, Utf8ToWide(m_burstStatus.c_str()).c_str());
}

void CRegEditDlg::OnDone(UINT msg, int ok, const std::string& status, const std::string& readText) {
  UiRemovePostedMessages(this, msg, msg);
  VRX_WaitingDlg_Hide(m_waiting);
  // A failed read leaves the text box as it was, so the register list typed there is not lost.
  if (ok && msg == WM_REGEDIT_READ_DONE) {
    // The text box's own line breaks.
    static_cast<QPlainTextEdit*>(GetDlgItem(IDC_TEXT))->setPlainText(Q(readText).replace("\r\n", "\n"));
  }
  // Before the notice, so that the buttons need not wait for it to go away.
  EnableRunButtons();
  const std::wstring text = Utf8ToWide(status.c_str());
  const std::wstring caption = UiLoadString(ok ? IDS_PROMPT : IDS_ERROR).toStdWString();
  VRX_AutoDisappearMB_DoModal(this, text.c_str(), caption.c_str(), MB_ICONINFORMATION, 3);
}

// ---------------------------------------------------------------- commands and messages

void CRegEditDlg::OnCommand(int id) {
  // Ids 51540 to 51571 are the bit buttons, and the offset is the bit number: 51543 toggles bit 3.
  if (id >= kFirstBitButton && id < kFirstBitButton + 32) {
    const int row = m_controller.ToggleBit(SelectedRow(), id - kFirstBitButton);
    if (row < 0) return;
    List()->SetItemText(row, COL_VALUE, Q(m_controller.RowText(row, COL_VALUE)));
    ShowBits();
    return;
  }
  switch (id) {
    // The edits are already in the record copy; this just marks them as wanted and leaves the
    // dialog open. Edits made after pressing it count too.
    case IDC_SAVE: m_save = 1; break;
    case IDC_IMPORT: OnImportButton(); break;
    case IDM_IMPORT_FILE: OnImportFile(); break;
    case IDM_IMPORT_CLIPBOARD: OnImportClipboard(); break;
    case IDC_OPEN: OnOpenCloseDevice(); break;
    case IDC_WRITE: OnRun(CRegEditRunner::RUN_WRITE); break;
    case IDC_READ: OnRun(CRegEditRunner::RUN_READ); break;
    case IDC_USE_CHIP_ADDR:
      GetDlgItem(IDC_CHIP_ADDR)->setEnabled(static_cast<QAbstractButton*>(GetDlgItem(IDC_USE_CHIP_ADDR))->isChecked());
      break;
    default: CUiDialog::OnCommand(id); break;
  }
}

long long CRegEditDlg::OnMessage(UINT msg, uint64_t wParam, int64_t lParam) {
  switch (msg) {
    case WM_REGEDIT_WRITE_PROGRESS:
    case WM_REGEDIT_READ_PROGRESS:
      OnProgress(msg, TextOf(lParam) ? TextOf(lParam)->status : std::string());
      return 0;
    case WM_REGEDIT_WRITE_DONE:
    case WM_REGEDIT_READ_DONE:
      // The texts are passed on by reference into the event, which outlives the call to OnDone.
      if (const tagREGEDIT_RUN_TEXT* text = TextOf(lParam)) OnDone(msg, static_cast<int>(wParam), text->status, text->readText);
      return 0;
    case WM_REGEDIT_CELL_ACTION:
      OnCellAction(static_cast<int>(wParam & 0xFFFFFFFFu), static_cast<int>(wParam >> 32));
      return 0;
    default: return CUiDialog::OnMessage(msg, wParam, lParam);
  }
}

void CRegEditDlg::closeEvent(QCloseEvent* event) {
  // Ignored so that Qt does not close the window by itself; EndDialog ends the modal loop with the
  // proper result.
  event->ignore();
  EndDialog(m_save ? IDOK : IDCANCEL);
}
