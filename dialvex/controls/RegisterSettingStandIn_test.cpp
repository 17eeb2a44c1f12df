// The register configuration stand-in: a modal note that leaves the
// caller's record alone and answers IDCANCEL.
#include "dialvex/controls/DialvexInterface.h"

#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarParameter.h"

#include "commora/BaseString.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Turns the record into text, so that two states of it can be compared in full. A buffer that
// holds no string gives "", since std::string must not be built from a null pointer.
std::string RecordText(const tagRADARPARAMETER& record) {
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, &record);
  return text.GetString() ? text.GetString() : "";
}

TEST(RegisterSettingStandIn, AModalNoteWithCloseThatLeavesTheRecord) {
  tagRADARPARAMETER record;
  VRX_Interface_RadarParameter_Init(&record);
  record.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
  const std::string before = RecordText(record);
  QString id, line, button;
  bool modal = false;
  // Queued before the modal call below, because that call does not return until the note closes.
  // The timer fires once the event loop of DoModal runs, so the lambda sees the note open, and its
  // final click is what ends the call.
  QTimer::singleShot(0, qApp, [&] {
    QWidget* note = QApplication::activeModalWidget();
    ASSERT_NE(note, nullptr);
    modal = note->isModal();
    id = note->objectName();
    const QList<QLabel*> labels = note->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    line = labels[0]->text();
    auto* close = note->findChild<QPushButton*>(QString::number(IDCANCEL));
    ASSERT_NE(close, nullptr);
    button = close->text();
    close->click();
  });
  EXPECT_EQ(VRX_RegisterSettingDlg_DoModal(0, nullptr, &record), IDCANCEL);
  EXPECT_TRUE(modal);
  EXPECT_EQ(id, "51000");
  EXPECT_FALSE(line.isEmpty());
  EXPECT_EQ(button, "Close");
  EXPECT_EQ(RecordText(record), before);
}

}  // namespace
