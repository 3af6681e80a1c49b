// The one pair of conversions between the program's UTF-8 text and Qt's, and between Delphi's
// colours (0x00BBGGRR) and Qt's.
#pragma once

#include <QColor>
#include <QString>
#include <string>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

inline QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }

inline QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline TColor FromQColor(const QColor& c) {
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

}  // namespace platform::vcl
