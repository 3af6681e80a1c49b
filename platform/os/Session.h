// Ending the machine's session: shut down, restart or log off, through systemd.
#pragma once

#include <string>

namespace platform::os {

class Session {
 public:
  virtual ~Session() = default;
  // restart: reboot; else logOff: end the user's session; else power off. force goes past
  // programs that hold the shutdown back (inhibitors); services still stop cleanly, so the
  // database is not cut off mid-write. False with the reason in error when refused.
  virtual bool EndSession(bool restart, bool force, bool logOff, std::string& error) = 0;

  static Session* Default();
};

class SessionWrapper : public Session {
 public:
  explicit SessionWrapper(Session* target) : target_(target) {}
  bool EndSession(bool restart, bool force, bool logOff, std::string& error) override {
    return target_->EndSession(restart, force, logOff, error);
  }

 private:
  Session* target_;
};

}  // namespace platform::os
