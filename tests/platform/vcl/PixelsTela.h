// What the screen shows against a drawing made afresh, for the tests of what a widget repaints.
#pragma once

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>
#include <string>

namespace testsupport {

// Pixels that differ between two pictures; "" when none.
inline std::string PixelDifferences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  QRect where;
  int count = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col)
      if (x.pixel(col, row) != y.pixel(col, row)) {
        ++count;
        where |= QRect(col, row, 1, 1);
      }
  if (count == 0) return "";
  return std::to_string(count) + " pixels in " + std::to_string(where.x()) + "," + std::to_string(where.y()) + " " +
         std::to_string(where.width()) + "x" + std::to_string(where.height());
}

// The window as the screen shows it (its backing store) against a drawing of it made now.
inline std::string ScreenDifferences(QWidget* window) {
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
  return PixelDifferences(screen, window->grab().toImage());
}

// The area the paint events of a widget covered (install it as the widget's event filter).
struct PaintedArea : QObject {
  long pixels = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += static_cast<long>(r.width()) * r.height();
    return false;
  }
};

}  // namespace testsupport
