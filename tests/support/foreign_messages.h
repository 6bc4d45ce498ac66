// Every message number from "another process" to a set of windows, as the window link hands
// on what another process sends and posts.
#pragma once

#include <vector>

#include "platform/types.h"

namespace testing_support {

// Sends and posts every message number 0-0xFFFF to each window, from another thread that
// marks them as coming from another process (as the link's thread does), with arguments that
// would be addresses here (of a page that is never mapped: a receiver that read or wrote
// through one would fault). The calling thread serves the windows meanwhile, as their loop
// does, and returns once every message has been handled. Left out: the messages that end a
// window or its loop (close, destroy, quit) and those that the link itself refuses to pass
// on with such an argument.
void send_and_post_every_message_from_other_process(const std::vector<HWND>& windows);

// Serves the calling thread's windows until every message posted to them so far has been
// dispatched.
void serve_posted_messages();

}  // namespace testing_support
