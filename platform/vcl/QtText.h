// The one pair of conversions between the program's UTF-8 text and Qt's.
#pragma once

#include <QString>
#include <string>

namespace platform::vcl {

inline QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace platform::vcl
