#include "platform/vcl/HandleWatch.h"

#include <QSocketNotifier>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

struct THandleWatch::Impl {
  QSocketNotifier* notifier;
  std::function<void()> handler;
};

THandleWatch::THandleWatch(int fd, std::function<void()> onReadable)
    : impl_(std::make_unique<Impl>(Impl{new QSocketNotifier(fd, QSocketNotifier::Read), std::move(onReadable)})) {
  // The handler may end the watch (a port that hung up), so it runs on a copy and the notifier is
  // never deleted inside its own event.
  std::function<void()> handler = impl_->handler;
  QObject::connect(impl_->notifier, &QSocketNotifier::activated, [handler] { Dispatch(handler); });
}

THandleWatch::~THandleWatch() {
  impl_->notifier->setEnabled(false);
  impl_->notifier->deleteLater();
}

}  // namespace platform::vcl
