// A click (the left button pressed and released inside) on a widget with no clicked signal of its
// own, such as a label or a picture: it runs the handler given.
#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace platform::vcl {

class TFiltroClique : public QObject {
 public:
  TFiltroClique(QWidget* widget, std::function<void()> clique) : QObject(widget), clique_(std::move(clique)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(evento);
      auto* widget = static_cast<QWidget*>(objeto);
      if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) clique_();
    }
    return false;
  }

 private:
  std::function<void()> clique_;
};

}  // namespace platform::vcl
