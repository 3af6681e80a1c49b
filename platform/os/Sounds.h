// Beeps and the installation's sound files. Debian gives no system beep to a program without a
// terminal: MessageBeep rings the terminal bell when stderr is one and is silent otherwise; sound
// files are played by aplay (alsa-utils) when it is installed, else silently skipped.
#pragma once

#include <string>

namespace platform::os {

class Sounds {
 public:
  virtual ~Sounds() = default;
  // kind as the design's beep kinds (0, 16 error, 32, 48, 64); all give the same bell here.
  virtual void MessageBeep(unsigned kind) = 0;
  // Starts playing a WAV file without waiting; false when the file or a player is missing.
  virtual bool PlaySoundFile(const std::string& path) = 0;

  static Sounds* Default();
};

class SoundsWrapper : public Sounds {
 public:
  explicit SoundsWrapper(Sounds* target) : target_(target) {}
  void MessageBeep(unsigned kind) override { target_->MessageBeep(kind); }
  bool PlaySoundFile(const std::string& path) override { return target_->PlaySoundFile(path); }

 private:
  Sounds* target_;
};

}  // namespace platform::os
