// Painting the custom list: one paint of the visible part of a 1600 x 900
// list of 8 columns and 10,000 rows of mixed cells (coloured, bold, check
// box, progress, button, drop-down), scrolled halfway, against a plain Qt
// table view painting the same texts with its default delegate, and
// against the same list holding 100 rows. Also the cost of InsertItem per
// row. Run on one core (taskset -c N); the ratios are printed at the end.
#include "dialvex/controls/XListCtrl.h"

#include "ui/UiSysColors.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 8;
constexpr QSize kSize(1600, 900);

QString CellText(int row, int col) { return QStringLiteral("Row %1 / %2").arg(row).arg(col); }

// The same texts for Qt's own view and delegate.
class CTextModel : public QAbstractTableModel {
public:
  explicit CTextModel(int rows) : m_rows(rows) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    return role == Qt::DisplayRole ? QVariant(CellText(index.row(), index.column())) : QVariant();
  }

private:
  int m_rows;
};

void FillRow(CXListCtrl* list, int row) {
  list->InsertItem(row, CellText(row, 0));
  for (int col = 1; col < kColumns; ++col) list->SetItemText(row, col, CellText(row, col));
  tagXLISTCTRL_CELL* cell = list->GetCell(row, 1);
  cell->bDefaultBkColor = 0;
  cell->crBk = RGB(200, 230, 255);
  list->GetCell(row, 2)->bBold = 1;
  cell = list->GetCell(row, 3);
  cell->nCheck = row % 2;
  cell->bCheckEnabled = 1;
  cell = list->GetCell(row, 4);
  cell->bProgress = 1;
  cell->fProgress = row % 101;
  list->SetItemButton(row, 5, QStringLiteral("Go"), -1, 0, XLISTCTRL_BUTTON_RIGHT);
  list->GetCell(row, 6)->bCombo = 1;
  cell = list->GetCell(row, 7);
  cell->bDefaultTextColor = 0;
  cell->crText = RGB(255, 0, 0);
}

void Prepare(QTableView* view) {
  view->resize(kSize);
  for (int col = 0; col < kColumns; ++col) view->setColumnWidth(col, kSize.width() / kColumns - 4);
  view->show();
  QApplication::processEvents();
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
}

std::unique_ptr<CXListCtrl> MakeList(int rows) {
  auto list = std::make_unique<CXListCtrl>();
  for (int col = 0; col < kColumns; ++col) list->InsertColumn(col, QStringLiteral("Column %1").arg(col));
  for (int row = 0; row < rows; ++row) FillRow(list.get(), row);
  Prepare(list.get());
  return list;
}

void PaintLoop(benchmark::State& state, QTableView* view) {
  QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view->viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_PaintXListCtrl(benchmark::State& state) {
  std::unique_ptr<CXListCtrl> list = MakeList(static_cast<int>(state.range(0)));
  PaintLoop(state, list.get());
}
BENCHMARK(BM_PaintXListCtrl)->Arg(10000)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_PaintPlainTableView(benchmark::State& state) {
  CTextModel model(static_cast<int>(state.range(0)));
  QTableView view;
  view.setModel(&model);
  Prepare(&view);
  PaintLoop(state, &view);
}
BENCHMARK(BM_PaintPlainTableView)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_InsertItem(benchmark::State& state) {
  auto list = std::make_unique<CXListCtrl>();
  for (int col = 0; col < kColumns; ++col) list->InsertColumn(col, QStringLiteral("Column %1").arg(col));
  for (auto _ : state) {
    if (list->GetItemCount() == 10000) {
      state.PauseTiming();
      list->DeleteAllItems();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(list->InsertItem(list->GetItemCount(), QStringLiteral("row")));
  }
}
BENCHMARK(BM_InsertItem)->Unit(benchmark::kMicrosecond);

// Keeps each run's processor time per iteration for the ratios (other
// work on the machine inflates the wall-clock time).
class CRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  const char* big = "BM_PaintXListCtrl/10000";
  if (t.count(big) && t.count("BM_PaintPlainTableView/10000"))
    std::printf("list / plain view, 10,000 rows: %.2f (goal <= 2)\n", t[big] / t["BM_PaintPlainTableView/10000"]);
  if (t.count(big) && t.count("BM_PaintXListCtrl/100"))
    std::printf("list 10,000 rows / 100 rows: %.2f (goal <= 1.2)\n", t[big] / t["BM_PaintXListCtrl/100"]);
  benchmark::Shutdown();
  return 0;
}
