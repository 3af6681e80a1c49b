/*
 * Turns the end-of-session signals into an ordinary Terminate by way of a pipe. AoSinal writes a
 * byte, and the watch on the read end empties the pipe and ends the application. pipeEscrita also
 * tells whether this is installed: -1 means not.
 */
#include "platform/vcl/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/Exception.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/HandleWatch.h"

namespace platform::vcl {

namespace {

// The handler only writes a byte; the message loop reads it and does the work.
int pipeLeitura = -1;
int pipeEscrita = -1;
THandleWatch* vigia = nullptr;

constexpr int kSinais[] = {SIGTERM, SIGHUP, SIGINT};

void AoSinal(int) {
  // write may change errno under the code the signal interrupted.
  const int salvo = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(pipeEscrita, &byte, 1);
  errno = salvo;
}

}  // namespace

void EndSessionOnSignals() {
  if (pipeEscrita >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw platform::rtl::Exception("Sinais de fim de sessão não instalados");
  pipeLeitura = fds[0];
  pipeEscrita = fds[1];
  vigia = new THandleWatch(pipeLeitura, [] {
    char bytes[64];
    // The pipe does not block, so this stops once it is empty; several signals become one
    // Terminate.
    while (read(pipeLeitura, bytes, sizeof bytes) > 0) {
    }
    if (Application != nullptr) Application->Terminate();
  });
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  acao.sa_flags = SA_RESTART;
  for (int sinal : kSinais) sigaction(sinal, &acao, nullptr);
}

void EndSessionSignalsDone() {
  if (pipeEscrita < 0) return;
  // The handlers go first, so none writes to a closed descriptor.
  for (int sinal : kSinais) signal(sinal, SIG_DFL);
  delete vigia;
  vigia = nullptr;
  close(pipeLeitura);
  close(pipeEscrita);
  pipeLeitura = pipeEscrita = -1;
}

}  // namespace platform::vcl
