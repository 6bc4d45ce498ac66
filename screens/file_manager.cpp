/*
 * Runs deletes, copies and moves over a list of paths and keeps each file's companion file with
 * it. run_items checks copy and move targets and sizes the work with Calculator into total_. It
 * then hands each item to the file or folder worker of its mode, and the folder workers walk their
 * contents with Walker, which calls the same workers for every entry. done_ against total_ feeds
 * on_progress, and answers given "to all" stay in members. kept_ counts items the user chose to
 * leave, so a folder held back by them is no error.
 */
#include "screens/file_manager.h"

#include <algorithm>
#include <memory>

#include "app/document.h"
#include "app/text_utils.h"
#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/finder.h"
#include "foundation/paths.h"
#include "platform/file_ops.h"

namespace screens {
namespace {

// On the device a file in use cannot be removed: a playback or recording of it (or of a
// file in a folder that goes) stops first, so nothing writes it or its bookmarks afterwards.
// True when something stopped.
bool release_in_use(const std::u16string& path) {
    Document* const document = Document::instance();
    return document && document->release_file(path);
}

}  // namespace

// A numbered name beside the destination that keeps its extension lowercased, or uses "tmp" when
// there is none. For "D:\x\a.WAV" it lies in "D:\x" with extension "wav". Callers treat an empty
// result as failure.
std::u16string temporary_path_beside(const std::u16string& destination) {
    std::u16string const extension = get_file_extension_lower(destination);
    return make_numbered_file_path(os::get_folder(destination), u"~sonbrix", extension.empty() ? u"tmp" : extension);
}

bool replace_file(const std::u16string& finished, const std::u16string& destination) {
    // The destination's read-only flag is cleared first so that it does not hold back the
    // replacing move.
    os::FileInfo(destination).set_read_only(false);
    return MoveFileExW(os::expanded_path(finished).c_str(), os::expanded_path(destination).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Hands each entry of a folder back to the manager's worker of its mode; the first false
// result stops the walk. Folder links are never reported by the directory search, so a
// walk never leaves the tree it was given.
class FileManager::Walker : public os::Finder {
public:
    Walker(FileManager& manager, Mode mode, std::u16string destination)
        : manager_(manager), mode_(mode), destination_(std::move(destination)) {}

    bool on_file(const std::u16string& path) override {
        // A companion is skipped while its owner is a file beside it, because the owner's worker
        // carries it. One that no longer exists was already carried or removed.
        if (manager_.goes_with_its_owner(path)) return true;
        std::u16string const target = target_of(path);
        bool const result = mode_ == MODE_DELETE ? manager_.delete_file(path)
                            : mode_ == MODE_COPY ? manager_.copy_file(path, target)
                                                 : manager_.move_file(path, target);
        failed_ = !result;
        return !failed_;
    }

    bool on_folder(const std::u16string& path) override {
        std::u16string const target = target_of(path);
        bool const result = mode_ == MODE_DELETE ? manager_.delete_folder(path)
                            : mode_ == MODE_COPY ? manager_.copy_folder(path, target)
                                                 : manager_.move_folder(path, target);
        failed_ = !result;
        return !failed_;
    }

    bool failed() const { return failed_; }

private:
    std::u16string target_of(const std::u16string& path) const {
        // The entry's name in the destination folder: "D:\m\song.wav" into "E:\x" gives
        // "E:\x\song.wav".
        return mode_ == MODE_DELETE ? std::u16string() : os::join_path(destination_, os::get_file_name(path));
    }

    FileManager& manager_;
    Mode mode_;
    std::u16string destination_;
    bool failed_ = false;
};

// Sizes a tree before the work starts.
class FileManager::Calculator : public os::Finder {
public:
    bool on_file(const std::u16string& path) override {
        total += os::FileInfo(path).get_full_size();
        return true;
    }
    bool on_folder(const std::u16string& path) override {
        // Each folder counts folder_units, then its entries through this same calculator, so
        // nested folders add up. A folder holding files of 100 and 200 bytes totals folder_units +
        // 300.
        total += folder_units;
        os::find_files(*this, path, u"*", u"*", false);
        return true;
    }

    std::uint64_t total = 0;
};

namespace {

bool is_to_all(int answer) { return answer == CONFIRM_YES_TO_ALL || answer == CONFIRM_NO_TO_ALL; }

bool is_no(int answer) { return answer == CONFIRM_NO || answer == CONFIRM_NO_TO_ALL; }

}  // namespace

template <class Ask>
int FileManager::answer(int& remembered, Ask ask) {
    // A "to all" answer is asked once and returned for every later question of the same kind. A
    // plain Yes or No is stored but asked again next time.
    if (!is_to_all(remembered)) remembered = ask();
    return remembered;
}

double FileManager::total_fraction() const {
    // An empty total gives 0 instead of a division by zero. The fraction stops at 0.99, so the bar
    // shows full only from the closing on_progress(1.0, 1.0); with done_ 150 of total_ 100 it
    // shows 0.99.
    if (total_ == 0) return 0.0;
    return std::clamp(static_cast<double>(done_) / static_cast<double>(total_), 0.0, 0.99);
}

bool FileManager::delete_items(const PathList& items) { return run_items(MODE_DELETE, items, {}); }

bool FileManager::copy_items(const PathList& items, const std::u16string& folder) {
    return run_items(MODE_COPY, items, folder);
}

bool FileManager::move_items(const PathList& items, const std::u16string& folder) {
    return run_items(MODE_MOVE, items, folder);
}

bool FileManager::run_items(Mode mode, PathList listed, std::u16string folder) {
    // Taken by value: a take that ends tells the views, which may change the clipboard or
    // the folder shown that the caller handed in. A take or playback ends only once the
    // user's answers let its file go (in the worker of that file), so a No or a Cancel
    // leaves it running.
    if (mode != MODE_DELETE && !validate_targets(listed, folder)) return false;
    // total_ covers every listed file, its companion and each listed folder's whole tree. It is
    // counted before any work starts.
    total_ = calculate_total(listed);
    done_ = 0;
    // This call's result is ignored; a stop is picked up by the first worker's own progress call.
    on_progress({}, {}, 0.0, 0.0);
    for (const std::u16string& item : listed) {
        std::u16string const target = mode == MODE_DELETE ? std::u16string() : os::join_path(folder, os::get_file_name(item));
        bool const is_folder = os::FileInfo(item).is_directory();
        bool result = false;
        switch (mode) {
        case MODE_DELETE: result = is_folder ? delete_folder(item) : delete_file(item); break;
        case MODE_COPY: result = is_folder ? copy_folder(item, target) : copy_file(item, target); break;
        case MODE_MOVE: result = is_folder ? move_folder(item, target) : move_file(item, target); break;
        }
        // The first item that fails or is cancelled ends the run, and the items already done stay
        // done.
        if (!result) return false;
    }
    on_progress({}, {}, 1.0, 1.0);
    return true;
}

// The base class has no companions, so the companion handling below finds nothing to do.
std::u16string FileManager::companion_of(const std::u16string&) const { return {}; }

std::u16string FileManager::owner_of(const std::u16string&) const { return {}; }

// Only a companion that exists as a file counts; a missing one, or a folder of that name, gives
// empty.
std::u16string FileManager::companion_file(const std::u16string& path) const {
    std::u16string const companion = companion_of(path);
    if (companion.empty()) return {};
    os::FileInfo const info(companion);
    return info.exists() && !info.is_directory() ? companion : std::u16string();
}

bool FileManager::goes_with_its_owner(const std::u16string& path) const {
    std::u16string const owner = owner_of(path);
    if (owner.empty()) return false;
    os::FileInfo const file(owner);
    // True when the owner is a file, or when the path itself is gone. In a folder holding a.wav
    // and its bookmark, the bookmark is skipped while a.wav is there, and also once a.wav's move
    // has taken it along.
    return (file.exists() && !file.is_directory()) || !os::FileInfo(path).exists();
}

// True for a destination that names the companion of a file already there. This way a stray
// companion never replaces another file's companion.
bool FileManager::would_join_another(const std::u16string& destination) const {
    std::u16string const owner = owner_of(destination);
    if (owner.empty()) return false;
    os::FileInfo const file(owner);
    return file.exists() && !file.is_directory();
}

void FileManager::drop_companion(const std::u16string& source, const std::u16string& destination) {
    std::u16string const old = companion_file(destination);
    // A companion that is the source's own is left alone, as in a rename to the same path.
    // Otherwise the destination's old companion is removed, with read-only cleared first, so it
    // never lies beside a different file.
    if (old.empty() || os::paths_equal(old, companion_of(source))) return;
    os::FileInfo info(old);
    info.set_read_only(false);
    info.remove();
}

// A stopped take has written its bookmarks by now; they follow the file. A failure leaves
// the companion where it was, beside no file.
void FileManager::carry_companion(Mode mode, const std::u16string& source, const std::u16string& destination,
                                  bool& cancelled) {
    std::u16string const from = companion_file(source);
    if (from.empty()) return;
    std::u16string const to = companion_of(destination);
    // write_copy adds the companion's size to done_ itself. A move replaces whatever lies at the
    // new companion path and counts the size only when it succeeds.
    if (mode == MODE_COPY) {
        write_copy(from, to, cancelled);
        return;
    }
    std::uint64_t const size = os::FileInfo(from).get_full_size();
    if (replace_file(from, to)) done_ += size;
}

bool FileManager::left_in_place(bool go_on) {
    // An item left where it was counts only when the operation goes on. The answer passes through,
    // so an error callback returning false still stops the run.
    if (go_on) ++kept_;
    return go_on;
}

std::uint64_t FileManager::calculate_total(const PathList& items) {
    Calculator calculator;
    for (const std::u16string& item : items) {
        if (os::FileInfo(item).is_directory()) {
            calculator.on_folder(item);
            continue;
        }
        calculator.on_file(item);
        std::u16string const companion = companion_file(item);
        if (!companion.empty()) calculator.on_file(companion);
    }
    return calculator.total;
}

bool FileManager::validate_targets(const PathList& items, const std::u16string& folder) {
    for (const std::u16string& item : items) {
        std::u16string const target = os::join_path(folder, os::get_file_name(item));
        // An item whose target is itself, as when pasting into the folder it came from, is refused
        // before anything starts.
        if (os::paths_equal(item, target)) {
            on_self_operation_error(item, target);
            return false;
        }
        // A folder may not go into itself; compared as folders, so that "a" is no prefix of "ab".
        if (os::FileInfo(item).is_directory() &&
            os::is_path_prefix(os::remove_trailing_separator(item) + u"\\", os::normalize_path(target) + u"\\")) {
            // Moving "C:\a" into "C:\a\b" gives the target "C:\a\b\a". Since "C:\a\" is a prefix
            // of "C:\a\b\a\", the move is refused.
            on_recursive_operation_error(item, target);
            return false;
        }
    }
    return true;
}

bool FileManager::check_overwrite(bool& cancelled, const std::u16string& source, const std::u16string& destination) {
    // Returns whether to go ahead, which is true when nothing is in the way. A No skips the file
    // without setting cancelled, and a Cancel sets it. A read-only file in the way needs a second
    // yes, remembered apart from the first.
    cancelled = false;
    os::FileInfo const existing(destination);
    if (!existing.exists()) return true;
    int const first = answer(overwrite_answer_, [&] { return on_overwrite(source, destination); });
    if (first == CONFIRM_CANCEL) cancelled = true;
    if (first == CONFIRM_CANCEL || is_no(first)) return false;
    if (!existing.is_read_only()) return true;
    int const second =
        answer(overwrite_read_only_answer_, [&] { return on_overwrite_read_only(source, destination); });
    if (second == CONFIRM_CANCEL) cancelled = true;
    return second != CONFIRM_CANCEL && !is_no(second);
}

bool FileManager::delete_file(const std::u16string& path) {
    // A false progress call is a cancel. A read-only file needs the remembered answer: Cancel
    // stops the run, No keeps the file and goes on, and Yes clears the flag.
    if (!on_progress(path, {}, 0.5, total_fraction())) return false;
    os::FileInfo info(path);
    if (info.is_read_only()) {
        int const reply = answer(delete_read_only_answer_, [&] { return on_delete_read_only(path); });
        if (reply == CONFIRM_CANCEL) return false;
        if (is_no(reply)) return left_in_place(true);
        info.set_read_only(false);
    }
    release_in_use(path);
    // A take that brought no sound left no file; a file another hand took away is gone too.
    os::FileInfo file(path);
    // The error callback's answer decides whether the run goes on, and going on counts the file as
    // kept.
    if (!file.remove() && os::FileInfo(path).exists()) return left_in_place(on_delete_error(path));
    done_ += file.get_full_size();
    // The companion goes without a question, with read-only cleared. A failure to remove it is not
    // reported.
    std::u16string const companion = companion_file(path);
    if (!companion.empty()) {
        os::FileInfo marks(companion);
        marks.set_read_only(false);
        if (marks.remove()) done_ += marks.get_full_size();
    }
    return on_progress(path, {}, 1.0, total_fraction());
}

bool FileManager::delete_folder(const std::u16string& path) {
    // kept_ is read before the walk, to tell whether this folder's walk kept anything inside it.
    std::uint64_t const kept = kept_;
    Walker walker(*this, MODE_DELETE, {});
    os::find_files(walker, path, u"*", u"*", false);
    // A folder that holds what the user chose to keep stays; any other that stays failed.
    if (!walker.failed() && !os::FileInfo(path).remove() && kept_ == kept)
        return left_in_place(on_delete_error(path));
    done_ += folder_units;
    // A failed walk skips the removal and still reports progress, but returns false.
    return on_progress(path, {}, 1.0, total_fraction()) && !walker.failed();
}

bool FileManager::copy_file(const std::u16string& source, const std::u16string& destination) {
    if (!on_progress(source, destination, 0.0, total_fraction())) return false;
    // Copying a stray companion onto another file's companion name is skipped without counting as
    // kept.
    if (would_join_another(destination)) return true;
    bool cancelled = false;
    // A declined overwrite skips the file and the run goes on; only a Cancel ends it, through the
    // returned flag.
    if (check_overwrite(cancelled, source, destination)) {
        release_in_use(destination);
        if (!copy_file_data(source, destination, cancelled)) return on_copy_error(source, destination);
        if (!cancelled) carry_companion(MODE_COPY, source, destination, cancelled);
    }
    if (!on_progress(source, destination, 1.0, total_fraction())) return false;
    return !cancelled;
}

bool FileManager::copy_file_data(const std::u16string& source, const std::u16string& destination, bool& cancelled) {
    // With nothing in the way, the destination's stale companion goes and the data is written in
    // place.
    if (!os::FileInfo(destination).exists()) {
        drop_companion(source, destination);
        return write_copy(source, destination, cancelled);
    }
    // Otherwise the copy goes to a temporary file beside the destination first, so a failed or
    // cancelled copy leaves the existing file untouched.
    std::u16string const partial = temporary_path_beside(destination);
    if (partial.empty()) return false;
    bool const result = write_copy(source, partial, cancelled);
    // On a cancel, write_copy has already removed the partial file and returns true with cancelled
    // set; that true is passed back as is.
    if (!result || cancelled) return result;
    // Agreed to: a read-only file in the way is replaced like any other, and its companion
    // goes first, so that it never lies beside the new file.
    drop_companion(source, destination);
    if (replace_file(partial, destination)) return true;
    os::FileInfo(partial).remove();
    return false;
}

bool FileManager::write_copy(const std::u16string& source, const std::u16string& destination, bool& cancelled) {
    std::uint64_t const size = os::FileInfo(source).get_full_size();
    bool written = false;
    {
        os::File input(source, 0);
        if (input.has_errors()) return false;
        auto output = std::make_unique<os::File>(destination, 1);
        if (output->has_errors()) return false;
        // From here on the output file exists, so each failure below removes it.
        written = true;
        // Claims the room first where the file's length fits the stream's positions.
        if (size <= UINT32_MAX && (!output->truncate(static_cast<std::uint32_t>(size)) || !output->seek(0))) {
            output.reset();
            os::FileInfo(destination).remove();
            return false;
        }
        constexpr std::uint32_t chunk_size = 32768;
        auto const buffer = std::make_unique<unsigned char[]>(chunk_size);
        std::uint64_t position = 0;
        bool failed = false;
        while (position < size && !failed) {
            // Each chunk is at most 32768 bytes, so 70000 bytes go as 32768, 32768 and 4464.
            auto const chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(size - position, chunk_size));
            // A file that shrank under the copy, or a full disk, is an error, never a short copy.
            if (input.read(buffer.get(), chunk) != chunk || output->write(buffer.get(), chunk) != chunk) {
                failed = true;
                break;
            }
            position += chunk;
            // The per-file fraction is the bytes copied so far over the file's size. A false reply
            // is a cancel.
            if (!on_progress(source, destination, static_cast<double>(position) / static_cast<double>(size),
                             total_fraction())) {
                cancelled = true;
                break;
            }
        }
        failed = failed || output->has_errors() || !output->flush();
        // The size is counted as done whether the copy finished, failed or was cancelled.
        done_ += size;
        if (!cancelled && !failed) return true;
    }
    // Leaving the scope closes both files before the partial output is removed. A cancel returns
    // true with the flag set, and a failure returns false.
    if (written) os::FileInfo(destination).remove();
    return cancelled;
}

bool FileManager::move_file(const std::u16string& source, const std::u16string& destination) {
    if (!on_progress(source, destination, 0.5, total_fraction())) return false;
    // A stray companion that would land on another file's companion name stays where it is. It
    // counts as kept, so its folder is left without an error.
    if (would_join_another(destination)) return left_in_place(true);
    os::FileInfo info(source);
    if (info.is_read_only()) {
        // A remembered answer: No keeps the source and the run goes on, and Cancel ends it.
        int const reply = answer(move_read_only_answer_, [&] { return on_move_read_only(source, destination); });
        if (reply == CONFIRM_CANCEL) return false;
        if (is_no(reply)) return left_in_place(true);
    }
    bool cancelled = false;
    if (check_overwrite(cancelled, source, destination)) {
        // Only now, with the user's yes, does a playback or take of either file end.
        release_in_use(source);
        release_in_use(destination);
        // The size is read before the move, while the source is still there.
        std::uint64_t const size = os::FileInfo(source).get_full_size();
        if (move_into_place(source, destination)) {
            done_ += size;
            carry_companion(MODE_MOVE, source, destination, cancelled);
        } else if (os::FileInfo(source).exists()) {
            return left_in_place(on_move_error(source, destination));
        } else if (!companion_file(source).empty()) {
            // A take that brought no sound left no file to move; what it left stays.
            left_in_place(true);
        }
    } else if (!cancelled) {
        // A declined overwrite keeps the source, so a folder being moved stays without an error.
        left_in_place(true);
    }
    if (!on_progress(source, destination, 1.0, total_fraction())) return false;
    return !cancelled;
}

bool FileManager::move_into_place(const std::u16string& source, const std::u16string& destination) {
    os::FileInfo info(source);
    // With nothing in the way, the destination's stale companion goes and the file moves directly.
    if (!os::FileInfo(destination).exists()) {
        drop_companion(source, destination);
        return info.move_to(destination);
    }
    std::u16string const partial = temporary_path_beside(destination);
    // Otherwise the source first moves to a temporary name beside the destination. The old
    // companion goes only once that move has worked, and a failed replace moves the file back to
    // its source path.
    if (partial.empty() || !info.move_to(partial)) return false;
    // The replaced file's companion goes before the new file takes its place.
    drop_companion(source, destination);
    if (replace_file(partial, destination)) return true;
    os::FileInfo(partial).move_to(source);
    return false;
}

bool FileManager::make_folder(const std::u16string& destination) {
    // An existing folder is accepted as is. Otherwise the last part of the path is created in its
    // parent: "D:\m\new\" gives the parent "D:\m" and the name "new".
    if (os::FileInfo(destination).is_directory()) return true;
    std::u16string const parent = os::get_folder(os::remove_trailing_separator(destination));
    return os::FileInfo(parent).create_subfolder(os::get_file_name(os::remove_trailing_separator(destination)));
}

bool FileManager::walk_folder(Mode mode, const std::u16string& source, const std::u16string& destination) {
    Walker walker(*this, mode, destination);
    os::find_files(walker, source, u"*", u"*", false);
    return !walker.failed();
}

bool FileManager::copy_folder(const std::u16string& source, const std::u16string& destination) {
    // A folder that cannot be made is a copy error, and its callback decides whether the run goes
    // on.
    if (!make_folder(destination)) return on_copy_error(source, destination);
    bool const walked = walk_folder(MODE_COPY, source, destination);
    // The folder's units are counted and progress is reported even after a failed walk, so a
    // cancel in that progress call still stops the run.
    done_ += folder_units;
    return on_progress(source, {}, 1.0, total_fraction()) && walked;
}

bool FileManager::move_folder(const std::u16string& source, const std::u16string& destination) {
    // A folder that cannot be made is a move error; if the run goes on, the source counts as kept.
    if (!make_folder(destination)) return left_in_place(on_move_error(source, destination));
    std::uint64_t const kept = kept_;
    bool const walked = walk_folder(MODE_MOVE, source, destination);
    os::FileInfo folder(source);
    folder.set_read_only(false);
    // As in a delete: only what the user chose to keep holds the folder back without an error.
    if (!folder.remove() && walked && kept_ == kept) return left_in_place(on_move_error(source, destination));
    done_ += folder_units;
    return on_progress(source, {}, 1.0, total_fraction()) && walked;
}

bool FileManager::rename_item(const std::u16string& path, const std::u16string& new_name) {
    // The target lies in the same folder as path, with any trailing separator ignored, so a folder
    // is renamed in place.
    std::u16string const target = os::join_path(os::get_folder(os::remove_trailing_separator(path)), new_name);
    renamed_ = false;
    bool cancelled = false;
    // The same item under another case is renamed without a question.
    bool const other_item = !os::paths_equal(path, target);
    // A declined overwrite returns true with renamed_ false, and a Cancel returns false.
    if (other_item && !check_overwrite(cancelled, path, target)) return !cancelled;
    // An item in the way goes through delete_items, so a derived class can wrap it in its own
    // progress. A failed delete fails the rename.
    if (other_item && os::FileInfo(target).exists() && !delete_items({target})) return false;
    release_in_use(path);
    // Only a file's stale companion at the target is removed first; a folder is not checked.
    if (!os::FileInfo(path).is_directory()) drop_companion(path, target);
    renamed_ = os::FileInfo(path).move_to(target);
    return renamed_;
}

// Without overrides, every question answers Cancel and every error stops, so the base class ends
// an operation at its first question or error. Progress never cancels.
int FileManager::on_delete_read_only(const std::u16string&) { return CONFIRM_CANCEL; }
int FileManager::on_overwrite(const std::u16string&, const std::u16string&) { return CONFIRM_CANCEL; }
int FileManager::on_overwrite_read_only(const std::u16string&, const std::u16string&) { return CONFIRM_CANCEL; }
int FileManager::on_move_read_only(const std::u16string&, const std::u16string&) { return CONFIRM_CANCEL; }
void FileManager::on_recursive_operation_error(const std::u16string&, const std::u16string&) {}
void FileManager::on_self_operation_error(const std::u16string&, const std::u16string&) {}
bool FileManager::on_delete_error(const std::u16string&) { return false; }
bool FileManager::on_copy_error(const std::u16string&, const std::u16string&) { return false; }
bool FileManager::on_move_error(const std::u16string&, const std::u16string&) { return false; }
bool FileManager::on_progress(const std::u16string&, const std::u16string&, double, double) { return true; }

}  // namespace screens
