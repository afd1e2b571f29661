#pragma once

#include "scenario.h"

namespace fakecoach {

// The hardware check ("--calibrate"), picked by the scenario's "calibrate"
// key; README.md lists the modes. Returns the exit code, or -1 when the mode
// keeps running (it then serves "/stop" and the caller runs the event loop).
int startCalibration(const Scenario &scenario);

} // namespace fakecoach
