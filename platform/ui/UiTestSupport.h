// Helpers of the GUI tests. Header only; for tests.
//
// CUiTestChooser records every question and gives the answers queued
// before; install it with CUiTestChooserScope, which puts the previous
// chooser back when it ends. UiStringTableIsComplete checks a module's
// string table. UiProcessUntil waits for a condition.
#pragma once

#include "ui/UiChooser.h"
#include "ui/UiModule.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <deque>
#include <vector>

class CUiTestChooser : public IUiChooser {
public:
  struct Question {
    enum Kind { MESSAGE_BOX, OPEN_FILE, SAVE_FILE, FOLDER, OPEN_URL } kind;
    QString text;     // message text; for the choosers their start folder or file; the URL
    QString caption;
    UINT type;        // message box flags; 0 for the choosers
    QString defaultExt;  // the save chooser's default extension
  };
  // Answers in the order questions come: a message box takes an id, a
  // chooser takes a path ("" = the user cancelled). Without a queued
  // answer a message box answers IDCANCEL and a chooser cancels.
  std::deque<int> boxAnswers;
  std::deque<QString> pathAnswers;
  // What OpenUrl answers (the desktop took the URL).
  bool urlAnswer = true;
  std::vector<Question> questions;

  int MessageBox(QWidget*, const QString& text, const QString& caption, UINT type) override {
    questions.push_back({Question::MESSAGE_BOX, text, caption, type, QString()});
    if (boxAnswers.empty()) return IDCANCEL;
    int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  bool ChooseOpenFile(QWidget*, const QString& caption, const QString& start, const QString&, QString* path) override {
    return Answer(Question::OPEN_FILE, caption, start, path);
  }
  bool ChooseSaveFile(QWidget*, const QString& caption, const QString& start, const QString&,
                      const QString& defaultExt, QString* path) override {
    bool chosen = Answer(Question::SAVE_FILE, caption, start, path);
    questions.back().defaultExt = defaultExt;
    return chosen;
  }
  bool ChooseFolder(QWidget*, const QString& caption, const QString& start, QString* path) override {
    return Answer(Question::FOLDER, caption, start, path);
  }
  bool OpenUrl(QWidget*, const QString& url) override {
    questions.push_back({Question::OPEN_URL, url, QString(), 0, QString()});
    return urlAnswer;
  }

private:
  bool Answer(Question::Kind kind, const QString& caption, const QString& start, QString* path) {
    questions.push_back({kind, start, caption, 0, QString()});
    if (pathAnswers.empty()) return false;
    QString answer = pathAnswers.front();
    pathAnswers.pop_front();
    if (answer.isEmpty()) return false;
    if (path) *path = answer;
    return true;
  }
};

class CUiTestChooserScope {
public:
  explicit CUiTestChooserScope(IUiChooser* chooser) : m_previous(UiSetChooser(chooser)) {}
  ~CUiTestChooserScope() { UiSetChooser(m_previous); }
  CUiTestChooserScope(const CUiTestChooserScope&) = delete;
  CUiTestChooserScope& operator=(const CUiTestChooserScope&) = delete;

private:
  IUiChooser* m_previous;
};

// Every id has an English and a Chinese text, and the ids ascend.
inline ::testing::AssertionResult UiStringTableIsComplete(const tagUI_STRING* strings, int count) {
  for (int i = 0; i < count; ++i) {
    if (!strings[i].english || !*strings[i].english || !strings[i].chinese || !*strings[i].chinese)
      return ::testing::AssertionFailure() << "string " << strings[i].id << " lacks a language";
    if (i > 0 && strings[i - 1].id >= strings[i].id)
      return ::testing::AssertionFailure() << "string " << strings[i].id << " out of order or twice";
  }
  return ::testing::AssertionSuccess();
}

// Runs the event loop until done() or a generous deadline; false when the
// deadline came first.
template <class F>
bool UiProcessUntil(F done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}
