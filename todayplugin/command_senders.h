// The plug-in's side of the command channel: one sender for each command the program
// serves. A flag is sent as "y" when set and "n" when clear. Every sender holds the
// channel's mutex for its whole exchange and returns false on any failure (mutex, a request
// that does not fit, push, no peer, pop); otherwise it returns the program's reply.
// A sender waits at most 10 s for another sender's exchange to end, then fails with the
// last error ERROR_TIMEOUT; it fails at once, with ERROR_BUSY, when its thread is asked to
// close or quit while it waits (the message stays queued).
//
// Request texts are comma-separated and at most 199 characters long; the program splits
// them at commas, so a path that holds a comma reaches it cut short.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/types.h"

struct StatusData;

// Sets up the plug-in's end of the channel. True.
bool setup_command_channel();

bool send_play(std::u16string_view path, bool flag);                                      // 0
bool send_record(std::u16string_view path, int format_index, bool flag);                  // 1
bool send_start_recording(std::u16string_view path, bool flag);                           // 2
bool send_start_recording_append(std::u16string_view path, bool flag);                    // 3
bool send_start_insert_recording(std::u16string_view path, LONG position, bool flag);     // 4
bool send_pause(bool flag);                                                               // 5
bool send_stop(bool flag);                                                                // 6
// 7: the program's status; show asks it to bring its main form to the front. False, with
// the buffer untouched, when the buffer is null (nothing is sent), the program replies false
// or the record cannot be read.
bool request_status(StatusData* status, bool show);
// 7 as above, but only of a program that runs: when none answers, none is started.
bool request_running_status(StatusData* status, bool show);
// As request_running_status without show, for the refresh: gives up after a second when
// another exchange holds the channel or the program does not answer.
bool poll_running_status(StatusData* status);
bool send_skip(int step, bool flag);                                                      // 8
