#pragma once
// The host from entry to event loop: services, dispatcher, setup hook, the context thread, and
// the fatal start-up failures (exit code 101).

namespace app {

// Returns only if the event loop returns normally (it ends the process itself on exit).
void run(int argc, char** argv);

}  // namespace app
