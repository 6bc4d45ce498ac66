// The screen server of a device, started by the platform when a process first reaches for
// the screen and none runs.
#include "platform/linux/screen/screen_server.h"

int main() { platform::screen::run_server(); }
