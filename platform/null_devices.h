// A display that shows nothing, a keyboard that answers Esc at once (so that a screen reached
// by mistake unwinds instead of waiting) and a speaker that stays silent: for runs and reads
// without the screen.
#pragma once

#include "platform/machine.h"

namespace qz9 {

class NoDisplay : public Display {
 public:
  void Present(const Screen&) override {}
  bool ColourDisplay() const override { return false; }
};

class NoKeyboard : public Keyboard {
 public:
  std::optional<Key> ReadKey(int) override { return Key{27, false}; }
  void DiscardTypeAhead() override {}
  int LockState() override { return 0; }
};

class NoSpeaker : public Speaker {
 public:
  void Tone(int, int) override {}
};

}  // namespace qz9
