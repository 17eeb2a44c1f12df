// CImageList: a list of pictures of one size, drawn by index. Lists and
// headers read its picture size (a list's row height follows its small
// image list, so owners give a list a row height with an image list of
// 1-pixel-wide pictures of that height).
//
// Threads: GUI thread.
#pragma once

#include "ui/UiWinTypes.h"

#include <QImage>
#include <QSize>
#include <vector>

class QPainter;
class QPoint;

// Creation flags (kept for the callers' sake; pictures always keep their
// alpha channel, which serves as the mask).
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR32 = 0x0020;

class CImageList {
public:
  // An empty list of cx x cy pictures. 0 for a size below 1 (the list
  // then stays as it was). initial and grow only reserve room.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Appends image, scaled to the list's size when it differs. The new
  // index, -1 before Create or for a null image.
  int Add(const QImage& image);
  void DeleteImageList();

  BOOL IsCreated() const { return m_size.isValid(); }
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // The picture size; (0, 0) before Create.
  QSize GetIconSize() const { return m_size.isValid() ? m_size : QSize(0, 0); }
  // Picture index; a null image for an index out of range.
  QImage GetImage(int index) const;
  // Draws picture index with its top-left corner at point. 0 for an
  // index out of range.
  BOOL Draw(QPainter* painter, int index, const QPoint& point) const;

private:
  QSize m_size{-1, -1};
  std::vector<QImage> m_images;
};
