// A chooser for tests: it records every question and gives the answers
// queued before. Header only, QtCore alone, so tests without widgets can
// hand it to a view; UiTestSupport.h installs it for a whole module.
#pragma once

#include "ui/UiChooser.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

class CUiTestChooser : public IUiChooser {
public:
  struct Question {
    enum Kind { MESSAGE_BOX, OPEN_FILE, SAVE_FILE, FOLDER, OPEN_URL, COLOUR } kind;
    QString text;     // message text; for the choosers their start folder or file; the URL
    QString caption;
    UINT type;        // message box flags; 0 for the choosers; the colour chooser's preset
    QString defaultExt;  // the save chooser's default extension
    QString filter;      // the file choosers' filter, as handed over
  };
  // Answers in the order questions come: a message box takes an id, a
  // chooser takes a path ("" = the user cancelled). Without a queued
  // answer a message box answers IDCANCEL and a chooser cancels.
  std::deque<int> boxAnswers;
  std::deque<QString> pathAnswers;
  // What OpenUrl answers (the desktop took the URL).
  bool urlAnswer = true;
  // Colours in the order the colour chooser is asked; -1 or none: cancelled.
  std::deque<int64_t> colourAnswers;
  std::vector<Question> questions;

  int MessageBox(QWidget*, const QString& text, const QString& caption, UINT type) override {
    questions.push_back({Question::MESSAGE_BOX, text, caption, type, QString(), QString()});
    if (boxAnswers.empty()) return IDCANCEL;
    int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  bool ChooseOpenFile(QWidget*, const QString& caption, const QString& start, const QString& filter,
                      QString* path) override {
    bool chosen = Answer(Question::OPEN_FILE, caption, start, path);
    questions.back().filter = filter;
    return chosen;
  }
  bool ChooseSaveFile(QWidget*, const QString& caption, const QString& start, const QString& filter,
                      const QString& defaultExt, QString* path) override {
    bool chosen = Answer(Question::SAVE_FILE, caption, start, path);
    questions.back().defaultExt = defaultExt;
    questions.back().filter = filter;
    return chosen;
  }
  bool ChooseFolder(QWidget*, const QString& caption, const QString& start, QString* path) override {
    return Answer(Question::FOLDER, caption, start, path);
  }
  bool OpenUrl(QWidget*, const QString& url) override {
    questions.push_back({Question::OPEN_URL, url, QString(), 0, QString(), QString()});
    return urlAnswer;
  }

  bool ChooseColour(QWidget*, COLORREF initial, COLORREF* colour) override {
    questions.push_back({Question::COLOUR, QString(), QString(), initial, QString(), QString()});
    if (colourAnswers.empty()) return false;
    const int64_t answer = colourAnswers.front();
    colourAnswers.pop_front();
    if (answer < 0) return false;
    if (colour) *colour = static_cast<COLORREF>(answer);
    return true;
  }

private:
  bool Answer(Question::Kind kind, const QString& caption, const QString& start, QString* path) {
    questions.push_back({kind, start, caption, 0, QString(), QString()});
    if (pathAnswers.empty()) return false;
    QString answer = pathAnswers.front();
    pathAnswers.pop_front();
    if (answer.isEmpty()) return false;
    if (path) *path = answer;
    return true;
  }
};
