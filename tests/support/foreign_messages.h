// Every message number from "another process" to a set of windows, as the window link hands
// on what another process sends and posts.
#pragma once

#include <functional>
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

// The same for a window that lives only while the calling thread runs a loop of its own (an
// open menu, a message box): run_loop opens it and returns once it has ended. The window is
// found (find_window) once it is there; after every message has been handled the loop is
// ended with the Escape key. Messages that `kept_out` names are left out too: input that
// ends such a loop the way it should (a tap outside an open menu).
void send_and_post_every_message_from_other_process_while(const std::function<void()>& run_loop,
                                                         const std::function<HWND()>& find_window,
                                                         const std::function<bool(UINT)>& kept_out);

// Sends and posts every message number 0-0xFFFF, with the same arguments, to a window of
// another process, through the window link as any program of the device may. Left out: the
// messages that end a window or its loop, and those that the link carries by value only.
void send_and_post_every_message_to_other_process(HWND window);

// Posts every message number 0-0xFFFF, with arguments that would be addresses in the
// receiver, to windows of other processes, through the window link as any program of the
// device may. Left out: the messages that end a window or its loop, and those that the link
// carries by value only. Returns once the link has taken every post.
void post_every_message_to_other_process(const std::vector<HWND>& windows);

// Serves the calling thread's windows until every message posted to them so far has been
// dispatched.
void serve_posted_messages();

}  // namespace testing_support
