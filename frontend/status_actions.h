// The engine's two entries in the status area, which the tray menu and the
// panel's status buttons show: the input mode (五笔/拼音) and the
// punctuation width (全角/半角). Each shows the state in force; a click
// runs the toggle the engine gave for it, the same as the matching hotkey.
#pragma once

#include <functional>

#include <fcitx/action.h>

namespace fcitx {
class InputContext;
class Instance;
}  // namespace fcitx

class QuvoStatusActions {
 public:
  using Toggle = std::function<void(fcitx::InputContext*)>;

  // Registers both entries with the instance's user interface under the
  // names "quvo-mode" and "quvo-punctuation".
  QuvoStatusActions(fcitx::Instance* instance, Toggle toggleMode, Toggle togglePunctuation);
  ~QuvoStatusActions();
  QuvoStatusActions(const QuvoStatusActions&) = delete;
  QuvoStatusActions& operator=(const QuvoStatusActions&) = delete;

  // Puts both entries into the input method's group of the status area of
  // `inputContext`; the framework empties that group before every
  // activation of an input method.
  void addTo(fcitx::InputContext* inputContext);

  // Shows the mode (Pinyin when `pinyin`) and the punctuation width on both
  // entries, in every input context that holds them.
  void show(bool pinyin, bool halfWidth);

 private:
  fcitx::Instance* instance_;
  fcitx::SimpleAction mode_;
  fcitx::SimpleAction punctuation_;
};
