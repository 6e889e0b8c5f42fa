// The machine of a run without the screen (the batch forms): no terminal is taken. Its display
// shows nothing and its keyboard answers Esc at once, so that a screen reached by mistake
// unwinds instead of waiting; everything else is the host's.
#pragma once

#include "platform/host/host_machine.h"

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

struct BatchMachine {
  explicit BatchMachine(const MachineOptions& options)
      : speaker(-1), printer(options.printer), launcher(options, nullptr) {}
  NoDisplay display;
  NoKeyboard keyboard;
  HostSpeaker speaker;
  HostClock clock;
  HostPrinter printer;
  HostLauncher launcher;
};

}  // namespace qz9
