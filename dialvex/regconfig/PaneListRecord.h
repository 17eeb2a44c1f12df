// A pane controller's own copy of its drop-down lists: the data of the
// items it put in, and the item each list shows (the one the controller
// selected, or the user's pick as the event reported it). The controller
// fills and selects through it and looks items up here: it never reads a
// list back from its view.
//
// Threads: GUI thread only.
#pragma once

#include <QString>

#include <map>
#include <vector>

// View: IRegPaneView or IDataConfigView.
template <class View>
class CPaneListRecord {
public:
  // Not owned; set before the lists are filled.
  void SetView(View* view) { m_view = view; }

  // Through the view, recorded.
  void Reset(int id) {
    m_view->ResetList(id);
    m_lists[id] = tagLIST();
  }
  void Add(int id, const QString& text, int data) {
    m_view->AddListItem(id, text, data);
    m_lists[id].data.push_back(data);
  }
  // index outside the list: no item.
  void Select(int id, int index) {
    m_view->SetListSelection(id, index);
    Shows(id, index);
  }

  // List id shows item index without the controller selecting it: the
  // user picked it, or (-1) text went into the list's edit part.
  void Shows(int id, int index) {
    tagLIST& list = m_lists[id];
    list.selection = index >= 0 && index < static_cast<int>(list.data.size()) ? index : -1;
  }

  int Count(int id) const { return static_cast<int>(Of(id).data.size()); }
  // The data of item index; 0 outside the list.
  int Data(int id, int index) const {
    const tagLIST& list = Of(id);
    return index >= 0 && index < static_cast<int>(list.data.size()) ? list.data[static_cast<size_t>(index)] : 0;
  }
  // -1: no item.
  int Selection(int id) const { return Of(id).selection; }
  int SelectedData(int id) const { return Data(id, Selection(id)); }
  // The first item whose data is data; -1 when none has it.
  int ItemWithData(int id, int data) const {
    const std::vector<int>& values = Of(id).data;
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i] == data) return static_cast<int>(i);
    return -1;
  }
  const std::vector<int>& Values(int id) const { return Of(id).data; }

private:
  struct tagLIST {
    std::vector<int> data;
    int selection = -1;
  };
  const tagLIST& Of(int id) const {
    static const tagLIST kNone;
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? kNone : found->second;
  }

  View* m_view = nullptr;
  std::map<int, tagLIST> m_lists;
};
