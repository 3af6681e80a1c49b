/*
 * Carries clipboard text between Qt and UTF-8 strings; the QApplication must exist first.
 */
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QString>

namespace platform::vcl {

std::string TClipboard::AsText() const { return QApplication::clipboard()->text().toStdString(); }

void TClipboard::SetAsText(const std::string& text) {
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

TClipboard* Clipboard() {
  // Static, built at the first call; callers share it and must not delete it.
  static TClipboard clipboard;
  return &clipboard;
}

}  // namespace platform::vcl
