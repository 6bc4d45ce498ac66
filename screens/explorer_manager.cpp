/*
 * Adds the explorer's forms to FileManager's work. Each whole-list delete, copy and move runs
 * inside with_progress, which shows the progress form, runs the base class's work under a
 * FormsDisabler, then hides the form and raises the owner again. on_progress feeds that form and
 * turns its Cancel into a false return. Questions go through ask, then ask_confirmation and the
 * asker in force; errors go through report into an error form. Both take their texts from
 * translated keys. companion_of and owner_of tie a file to the bookmark file beside it.
 */
#include "screens/explorer_manager.h"

#include "app/text_utils.h"
#include "foundation/file_info.h"
#include "foundation/paths.h"
#include "skin/forms/form_impl.h"
#include "skin/lookup/properties.h"

namespace screens {
namespace {

// The default asker: a confirmation form of the given name with both texts set, its run() result
// passed straight back as the answer.
int ask_with_confirm_form(skinner::Form* owner, skinner::Properties* properties, const std::u16string& form_name,
                          const std::u16string& caption, const std::u16string& message) {
    ConfirmForm form(owner, properties, form_name);
    set_form_texts(form, caption, message);
    return form.run();
}

// A function-local static, made on first use. ask_confirmation reads it on every call, so a
// replacement takes effect at the next question of any manager.
ConfirmAsker& confirm_asker() {
    static ConfirmAsker asker = ask_with_confirm_form;
    return asker;
}

// False for a folder as well as for a missing path, so rename_item moves only a real bookmark
// file.
bool is_plain_file(const std::u16string& path) {
    os::FileInfo const info(path);
    return info.exists() && !info.is_directory();
}

}  // namespace

// Calling an empty std::function throws, so an empty one is replaced by the default form asker.
void set_confirm_asker(ConfirmAsker asker) { confirm_asker() = asker ? std::move(asker) : ask_with_confirm_form; }

void show_error_text(skinner::Form* owner, skinner::Properties* properties, const std::u16string& caption,
                     const std::u16string& message) {
    ErrorForm form(owner, properties);
    set_form_texts(form, caption, message);
    form.do_modal();
}

int ask_confirmation(skinner::Form* owner, skinner::Properties* properties, const std::u16string& form_name,
                     const std::u16string& caption, const std::u16string& message) {
    return confirm_asker()(owner, properties, form_name, caption, message);
}

ExplorerManager::ExplorerManager(skinner::Form* owner, skinner::Properties* properties, std::u16string confirm_form)
    : owner_(owner),
      properties_(properties),
      confirm_form_(std::move(confirm_form)),
      progress_(std::make_unique<FileProgressForm>(owner, properties)) {
    progress_->set_visible(false);
}

ExplorerManager::~ExplorerManager() = default;

namespace {

bool is_bookmark_file(const std::u16string& path) {
    // The bookmark path of an empty path is the suffix alone. A path must be strictly longer than
    // it, so the bare suffix is no bookmark file. Only the path's tail is lowercased, so a suffix
    // written in capitals still matches.
    std::u16string const suffix = get_bookmark_file_path(u"");
    return path.size() > suffix.size() && os::to_lower(path.substr(path.size() - suffix.size())) == suffix;
}

}  // namespace

std::u16string ExplorerManager::companion_of(const std::u16string& path) const {
    // A bookmark file has no companion of its own, so a bookmark's bookmark is never looked for.
    return is_bookmark_file(path) ? std::u16string() : get_bookmark_file_path(path);
}

std::u16string ExplorerManager::owner_of(const std::u16string& path) const {
    // The inverse of companion_of: a bookmark path with its suffix cut off names the file it
    // belongs to, and any other path has no owner.
    return is_bookmark_file(path) ? path.substr(0, path.size() - get_bookmark_file_path(u"").size()) : std::u16string();
}

bool ExplorerManager::with_progress(const std::u16string& key, const std::function<bool()>& run) {
    set_form_texts(*progress_, properties_->translate(key + u"_caption"), properties_->translate(key));
    progress_->set_visible(true);
    bool result = false;
    {
        // Scoped so that the other forms are enabled again before the progress form is hidden; the
        // result is kept outside the scope.
        skinner::FormsDisabler const disabler(progress_.get());
        result = run();
    }
    progress_->set_visible(false);
    // After the progress form is hidden, the owner is raised, but only when there is one with a
    // window.
    if (owner_ && owner_->get_impl()) owner_->get_impl()->bring_to_front();
    return result;
}

bool ExplorerManager::delete_items(const PathList& items) {
    return with_progress(u"on_progress_delete", [&] { return FileManager::delete_items(items); });
}

bool ExplorerManager::copy_items(const PathList& items, const std::u16string& folder) {
    return with_progress(u"on_progress_copy", [&] { return FileManager::copy_items(items, folder); });
}

bool ExplorerManager::move_items(const PathList& items, const std::u16string& folder) {
    return with_progress(u"on_progress_move", [&] { return FileManager::move_items(items, folder); });
}

bool ExplorerManager::rename_item(const std::u16string& path, const std::u16string& new_name) {
    // This runs without the progress form. The bookmarks are looked up under the old path after
    // the base rename, and that rename has already removed any stale bookmark file at the new
    // name.
    bool const result = FileManager::rename_item(path, new_name);
    // Only a file that really moved takes its bookmarks along; a declined overwrite also
    // reports success.
    std::u16string const bookmarks = get_bookmark_file_path(path);
    if (result && was_renamed() && is_plain_file(bookmarks)) {
        os::FileInfo info(bookmarks);
        // Read-only is cleared before the move. The new bookmark path belongs to the renamed file,
        // in the same folder.
        info.set_read_only(false);
        info.move_to(get_bookmark_file_path(os::join_path(os::get_folder(path), new_name)));
    }
    return result;
}

std::u16string ExplorerManager::text(const std::u16string& key, const std::u16string& source,
                                     const std::u16string& destination) const {
    return replace_all(replace_all(properties_->translate(key), u"%src%", with_controls_escaped(source)), u"%dst%",
                       with_controls_escaped(destination));
}

int ExplorerManager::ask(const std::u16string& key, const std::u16string& source, const std::u16string& destination) {
    return ask_confirmation(owner_, properties_, confirm_form_, text(key + u"_caption", source, destination),
                            text(key, source, destination));
}

void ExplorerManager::report(const std::u16string& key, const std::u16string& source,
                             const std::u16string& destination) {
    show_error_text(owner_, properties_, text(key + u"_caption", source, destination), text(key, source, destination));
}

// The delete question names the whole path. The overwrite questions name only the destination's
// file name, and the read-only move names only the source's, so the other placeholder stays empty.
int ExplorerManager::on_delete_read_only(const std::u16string& path) { return ask(u"on_delete_read_only", path, {}); }

int ExplorerManager::on_overwrite(const std::u16string&, const std::u16string& destination) {
    return ask(u"on_overwrite", {}, os::get_file_name(destination));
}

int ExplorerManager::on_overwrite_read_only(const std::u16string&, const std::u16string& destination) {
    return ask(u"on_overwrite_read_only", {}, os::get_file_name(destination));
}

int ExplorerManager::on_move_read_only(const std::u16string& source, const std::u16string&) {
    return ask(u"on_move_read_only", os::get_file_name(source), {});
}

void ExplorerManager::on_recursive_operation_error(const std::u16string& source, const std::u16string& target) {
    report(u"on_recursive_operation_error", source, target);
}

void ExplorerManager::on_self_operation_error(const std::u16string& source, const std::u16string& target) {
    report(u"on_self_operation_error", source, target);
}

// Each error callback shows its box and returns false, and the base class treats that as a stop
// for the whole operation.
bool ExplorerManager::on_delete_error(const std::u16string& path) {
    report(u"on_delete_error", os::get_file_name(path), {});
    return false;
}

bool ExplorerManager::on_copy_error(const std::u16string& source, const std::u16string&) {
    report(u"on_copy_error", os::get_file_name(source), {});
    return false;
}

bool ExplorerManager::on_move_error(const std::u16string& source, const std::u16string&) {
    report(u"on_move_error", os::get_file_name(source), {});
    return false;
}

// Letting pending messages through is what delivers a click on Cancel. Once it is set, every later
// call returns false and the base class stops. The opening and closing calls of run_items pass an
// empty source, so the file name shows empty.
bool ExplorerManager::on_progress(const std::u16string& source, const std::u16string&, double file_fraction,
                                  double total_fraction) {
    progress_->set_fractions(file_fraction, total_fraction);
    progress_->set_file_name(os::get_file_name(source));
    skinner::process_pending_messages();
    return !progress_->is_cancelled();
}

}  // namespace screens
