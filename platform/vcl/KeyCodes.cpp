// Key code tables.
#include "platform/vcl/KeyCodes.h"

#include <array>

namespace platform::vcl {

namespace {

// One row serves both directions: VkFromQtKey searches by qt, QtKeyFromVk by vk.
struct KeyPair {
  int qt;
  Word vk;
  const char* text;
};

// Searched from the top with the first match winning, so order decides the reverse lookup:
// VK_RETURN comes back as Key_Return, not Key_Enter, and VK_TAB as Key_Tab, not Key_Backtab. Keep
// the preferred Qt key first among rows sharing a code.
constexpr std::array kKeys{
    KeyPair{Qt::Key_Return, VK_RETURN, "\r"}, KeyPair{Qt::Key_Enter, VK_RETURN, "\r"},
    KeyPair{Qt::Key_Escape, VK_ESCAPE, "\x1b"}, KeyPair{Qt::Key_Tab, VK_TAB, "\t"},
    KeyPair{Qt::Key_Backtab, VK_TAB, ""}, KeyPair{Qt::Key_Backspace, VK_BACK, "\b"},
    KeyPair{Qt::Key_Space, VK_SPACE, " "}, KeyPair{Qt::Key_PageUp, VK_PRIOR, ""},
    KeyPair{Qt::Key_PageDown, VK_NEXT, ""}, KeyPair{Qt::Key_End, VK_END, ""},
    KeyPair{Qt::Key_Home, VK_HOME, ""}, KeyPair{Qt::Key_Left, VK_LEFT, ""},
    KeyPair{Qt::Key_Up, VK_UP, ""}, KeyPair{Qt::Key_Right, VK_RIGHT, ""},
    KeyPair{Qt::Key_Down, VK_DOWN, ""}, KeyPair{Qt::Key_Insert, VK_INSERT, ""},
    KeyPair{Qt::Key_Delete, VK_DELETE, ""}, KeyPair{Qt::Key_Shift, VK_SHIFT, ""},
    KeyPair{Qt::Key_Control, VK_CONTROL, ""}, KeyPair{Qt::Key_Alt, VK_MENU, ""},
    KeyPair{Qt::Key_Pause, VK_PAUSE, ""},
};

}  // namespace

// Tries the ranges, then the punctuation, then kKeys; 0 means no code was found.
Word VkFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  bool keypad = (modifiers & Qt::KeypadModifier) != 0;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<Word>(VK_F1 + qtKey - Qt::Key_F1);
  // Qt's digit and letter values equal the character codes, so they pass straight through: Key_5
  // gives 0x35, or VK_NUMPAD0 + 5 with the keypad flag.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return static_cast<Word>(keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : qtKey);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<Word>(qtKey);
  switch (qtKey) {
    case Qt::Key_Asterisk:
      return VK_MULTIPLY;
    case Qt::Key_Plus:
      return keypad ? VK_ADD : 0xBB;
    case Qt::Key_Minus:
      return keypad ? VK_SUBTRACT : 0xBD;
    case Qt::Key_Slash:
      return keypad ? VK_DIVIDE : 0xBF;
    // Both keypad separators give VK_DECIMAL; QtKeyFromVk turns that code back into a comma.
    case Qt::Key_Period:
      return keypad ? VK_DECIMAL : 0xBE;
    case Qt::Key_Comma:
      return keypad ? VK_DECIMAL : 0xBC;
    default:
      break;
  }
  for (const KeyPair& k : kKeys)
    if (k.qt == qtKey) return k.vk;
  return 0;
}

// Drops the keypad flag, so VkFromQtKey must be given the original Qt modifiers.
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

Qt::KeyboardModifiers QtModifiersFromShift(TShiftState shift) {
  Qt::KeyboardModifiers m = Qt::NoModifier;
  if (shift & ssShift) m |= Qt::ShiftModifier;
  if (shift & ssAlt) m |= Qt::AltModifier;
  if (shift & ssCtrl) m |= Qt::ControlModifier;
  return m;
}

std::pair<int, std::string> QtKeyFromVk(Word key, TShiftState shift) {
  if (key >= VK_F1 && key <= VK_F12) return {Qt::Key_F1 + (key - VK_F1), ""};
  // The pair carries no keypad flag: VK_NUMPAD0 + 5 gives Key_5, which VkFromQtKey reads as 0x35
  // unless Qt::KeypadModifier is added.
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
    return {Qt::Key_0 + (key - VK_NUMPAD0), std::string(1, static_cast<char>('0' + key - VK_NUMPAD0))};
  if (key >= '0' && key <= '9') return {key, std::string(1, static_cast<char>(key))};
  if (key >= 'A' && key <= 'Z') {
    // Letter codes are upper case, so without Shift 0x41 becomes 0x61, "a". With Ctrl or Alt held
    // the text is left empty.
    char c = static_cast<char>((shift & ssShift) ? key : key - 'A' + 'a');
    return {key, (shift & (ssCtrl | ssAlt)) ? "" : std::string(1, c)};
  }
  switch (key) {
    case VK_MULTIPLY:
      return {Qt::Key_Asterisk, "*"};
    case VK_ADD:
      return {Qt::Key_Plus, "+"};
    case VK_SUBTRACT:
      return {Qt::Key_Minus, "-"};
    case VK_DIVIDE:
      return {Qt::Key_Slash, "/"};
    case VK_DECIMAL:
      return {Qt::Key_Comma, ","};
    default:
      break;
  }
  for (const KeyPair& k : kKeys)
    if (k.vk == key) return {k.qt, k.text};
  return {Qt::Key_unknown, ""};
}

}  // namespace platform::vcl
