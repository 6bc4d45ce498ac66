/*
 * Turns a refused file into an error box whose caption and text come from the translated
 * properties. Each refusal picks a key, and report looks up that key and its caption key. report
 * then puts the file's name into the text. The language case gets no reason passed in and tests
 * the file's size instead.
 */
#include "screens/refused_files.h"

#include "app/text_utils.h"
#include "foundation/file_info.h"
#include "foundation/paths.h"
#include "foundation/string_translator.h"
#include "screens/explorer_manager.h"

namespace screens {
namespace {

// The key's text with the file's name for "%src%", under the caption of the key + "_caption".
void report(skinner::Form* owner, skinner::Properties* properties, const std::u16string& key,
            const std::u16string& path) {
    // Only the file name, passed through with_controls_escaped, is shown, never the full path.
    std::u16string const name = with_controls_escaped(os::get_file_name(path));
    show_error_text(owner, properties, properties->translate(key + u"_caption"),
                    replace_all(properties->translate(key), u"%src%", name));
}

}  // namespace

void report_refused_playlist(skinner::Form* owner, skinner::Properties* properties, const std::u16string& path,
                             liba::FileRefusal why) {
    switch (why) {
        // none means the file was taken, so no message is shown.
        case liba::FileRefusal::none: break;
        case liba::FileRefusal::unreadable: report(owner, properties, u"on_playlist_unreadable", path); break;
        case liba::FileRefusal::too_large: report(owner, properties, u"on_playlist_too_large", path); break;
        case liba::FileRefusal::not_understood: report(owner, properties, u"on_playlist_not_understood", path); break;
    }
}

void report_refused_bookmarks(skinner::Form* owner, skinner::Properties* properties, const std::u16string& path,
                              liba::FileRefusal why) {
    switch (why) {
        case liba::FileRefusal::none: break;
        case liba::FileRefusal::unreadable: report(owner, properties, u"on_bookmarks_unreadable", path); break;
        case liba::FileRefusal::too_large: report(owner, properties, u"on_bookmarks_too_large", path); break;
        case liba::FileRefusal::not_understood: report(owner, properties, u"on_bookmarks_not_understood", path); break;
    }
}

void report_refused_language(skinner::Form* owner, skinner::Properties* properties, const std::u16string& path) {
    os::FileInfo const file(path);
    // Only an existing file over the translator's byte limit counts as too large. A missing file
    // or any other case is reported as unreadable.
    if (file.exists() && file.get_full_size() > liba::StringTranslator::max_file_bytes) {
        report(owner, properties, u"on_language_too_large", path);
    } else {
        report(owner, properties, u"on_language_unreadable", path);
    }
}

}  // namespace screens
