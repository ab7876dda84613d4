// ORV_SIM_STATE: the machine's state shared by the processes that name one file (docs/simulator.md,
// "State across processes"). Loaded at the machine's first use from the environment, and written
// back after each change this process makes, one change at a time under the file's lock, so that
// changes of several processes are merged rather than overwritten. Without the variable nothing
// here does anything. POSIX only: on Windows the variable is reported as not supported.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "sim/core/machine.h"

namespace orv::sim {

// Applies the state file to a machine just loaded from the environment, and starts following
// the file's pin changes made by other processes. Lock() held.
void LoadState(Machine& m);

// What changed, written to the file. Lock() held; nothing while this process applies the file's
// own changes.
// The pin's members named: "level", "external", "latched", "driveMode", "debounceTimeout".
void SavePin(const Pin& pin, std::initializer_list<const char*> members);
void SaveProfile(const Interface& i, const std::string& name);  // stored, replaced or deleted
// The interface's state and current connection (connected, disconnected).
void SaveConnection(const Interface& i);
// Who keeps an active hosted network started: a start by StartUsing lasts as long as the
// process that made it; a forced start, or a stop, is nobody's.
enum class HostedHolder { Unchanged, Nobody, ThisProcess };
void SaveHosted(const Hosted& h, HostedHolder holder);

}  // namespace orv::sim
