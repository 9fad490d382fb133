#pragma once

namespace velmora {

// The processors this process may run on, at least 1: those its affinity allows where the system
// tells, so that a program started on a few cores (taskset, a container's cpuset, Windows' start
// /affinity) counts those and not the machine's.
unsigned availableProcessors();

}  // namespace velmora
