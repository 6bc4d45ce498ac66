// The wake-up agent of a device, started by the platform when a program registers a timed
// start (CeRunAppAtTime) and no agent runs.
#include "platform/linux/wake_up/wake_up_agent.h"

int main() { platform::detail::run_agent(); }
