// Between Qt's keys and the Windows key codes of the screens (used inside vcl only).
#pragma once

#include <Qt>
#include <string>
#include <utility>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

Word VkFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers);
// The Qt key and the text a key press of that code carries.
std::pair<int, std::string> QtKeyFromVk(Word key, TShiftState shift);
Qt::KeyboardModifiers QtModifiersFromShift(TShiftState shift);

}  // namespace platform::vcl
