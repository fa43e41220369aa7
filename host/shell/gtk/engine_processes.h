// The engine's helper processes (web content, network, GPU) that this process started.
#pragma once

namespace shell::gtk {

// Kills the engine's helper processes that are children of this one and reaps them, waiting at
// most timeoutMs. Only for a run whose data folder is thrown away at the end: those processes
// write into it (local storage) until they are gone, also after the folder was removed, and
// what they would still write is not kept anyway. Other children (a browser the page opened)
// are left alone.
void endEngineProcesses(int timeoutMs);

}  // namespace shell::gtk
