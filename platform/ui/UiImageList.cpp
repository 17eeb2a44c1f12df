/*
 * Stores pictures of one size for drawing by index; a valid m_size marks the list as created, and
 * Add converts each picture once so that Draw need not.
 */
#include "ui/UiImageList.h"

#include <QPainter>

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
  if (cx < 1 || cy < 1) return 0;
  m_size = QSize(cx, cy);
  m_images.clear();
  if (initial > 0) m_images.reserve(static_cast<size_t>(initial));
  return 1;
}

int CImageList::Add(const QImage& image) {
  if (!IsCreated() || image.isNull()) return -1;
  // The aspect ratio is not kept: a 32x16 picture in a 16x16 list is squeezed to half its width.
  QImage kept = image.size() == m_size ? image : image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  m_images.push_back(kept.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return static_cast<int>(m_images.size()) - 1;
}

void CImageList::DeleteImageList() {
  m_size = QSize(-1, -1);
  m_images.clear();
}

QImage CImageList::GetImage(int index) const {
  if (index < 0 || index >= GetImageCount()) return QImage();
  return m_images[static_cast<size_t>(index)];
}

BOOL CImageList::Draw(QPainter* painter, int index, const QPoint& point) const {
  if (!painter || index < 0 || index >= GetImageCount()) return 0;
  painter->drawImage(point, m_images[static_cast<size_t>(index)]);
  return 1;
}
