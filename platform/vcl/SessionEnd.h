// The end of the user's session on Linux: a shutdown or logout sends SIGTERM, a closed terminal
// SIGHUP, Ctrl+C SIGINT. The program then ends as when Windows ends the session: no question is
// asked, open modal screens are left, the message loop returns and the program frees what it
// holds (its connections are detached) on its usual way out.
#pragma once

namespace platform::vcl {

// From now on those signals end the application's run (TApplication::Terminate, from the message
// loop). Once per process, after InitApplication.
void EndSessionOnSignals();

// Gives those signals their default handling back and frees what EndSessionOnSignals holds; the
// screen layer's DoneApplication calls it, while the application object still exists.
void EndSessionSignalsDone();

}  // namespace platform::vcl
