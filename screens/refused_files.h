// The one sentence that tells the user which file the program did not take, and why: a
// playlist, a bookmark file or a language file that is too large, not of its form, or that
// cannot be read.
#pragma once

#include <string>

#include "foundation/file_refusal.h"
#include "skin/forms/form.h"
#include "skin/lookup/properties.h"

namespace screens {

void report_refused_playlist(skinner::Form* owner, skinner::Properties* properties, const std::u16string& path,
                             liba::FileRefusal why);
// path: the sound file whose bookmark file was refused.
void report_refused_bookmarks(skinner::Form* owner, skinner::Properties* properties, const std::u16string& path,
                              liba::FileRefusal why);
// Why the language file at the path was not taken, found from the file itself.
void report_refused_language(skinner::Form* owner, skinner::Properties* properties, const std::u16string& path);

}  // namespace screens
