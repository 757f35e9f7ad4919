// Standard input in raw mode for as long as the object lives.
#pragma once

#include <termios.h>

namespace quvo_cli {

class RawTerminal {
 public:
  // Bytes arrive one by one, unechoed; Ctrl+C, Ctrl+\, Ctrl+Z, Ctrl+S and
  // Ctrl+V reach the program as bytes. Output processing stays on.
  RawTerminal();
  // Restores the settings it found.
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  [[nodiscard]] bool active() const noexcept { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace quvo_cli
