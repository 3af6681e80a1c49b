// Input of a device reaching the screen thread: a handler called from the event loop whenever a
// file descriptor has data to read (or hung up). The descriptor stays the caller's.
#pragma once

#include <functional>
#include <memory>

namespace platform::vcl {

class THandleWatch {
 public:
  // The handler runs on the screen thread; what it raises goes to the application's handler.
  THandleWatch(int fd, std::function<void()> onReadable);
  ~THandleWatch();
  THandleWatch(const THandleWatch&) = delete;
  THandleWatch& operator=(const THandleWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::vcl
