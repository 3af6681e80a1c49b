// A widget's size changed (its window or its parent laid it out): it runs the handler given.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace platform::vcl {

class TFiltroTamanho : public QObject {
 public:
  TFiltroTamanho(QWidget* widget, std::function<void()> mudou) : QObject(widget), mudou_(std::move(mudou)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* evento) override {
    if (evento->type() == QEvent::Resize) mudou_();
    return false;
  }

 private:
  std::function<void()> mudou_;
};

}  // namespace platform::vcl
