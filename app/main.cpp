// Lumivendo-e: the checkout program of a store's cash register.
#include <QApplication>

#include "app/Inicio.h"
#include "platform/os/SingleInstance.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SessionEnd.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  platform::vcl::InitApplication();
  platform::vcl::EndSessionOnSignals();
  int code = app::ExecutaPrograma(*platform::os::SingleInstance::Default());
  platform::vcl::DoneApplication();
  return code;
}
