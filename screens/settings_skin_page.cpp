/*
 * Builds the skins page. A MySkinFinder walk of two folders under the program sorts suitable
 * ".skin" files into a main list and a start-screen list. The page shows their names in two
 * read-only combo boxes and previews the chosen ones. Each combo's indices match its finder list
 * one to one, because fill keeps the order; show_preview and apply both rely on that. The main
 * skin lives in Settings, while the start-screen skin lives in the registry, so it is read in the
 * constructor and written only when it differs.
 */
#include "screens/settings_skin_page.h"

#include "app/constants.h"
#include "app/settings.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "platform/kernel.h"
#include "platform/messages.h"
#include "skin/controls/combo_box_string.h"
#include "skin/forms/form.h"
#include "skin/forms/form_impl.h"
#include "skin/controls/frame.h"
#include "skin/gfx/picture_ref.h"
#include "skin/lookup/properties.h"
#include "skin/file/skin_file.h"

namespace {

constexpr char16_t today_item_key[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Sonbrix";
constexpr WPARAM reload_today_items = 0xF2;
constexpr DWORD today_switch_pause_ms = 500;

// When the program's registry value cannot be read, the default start-screen skin is used so the
// combo can still select an entry.
std::u16string read_today_skin() {
    std::u16string path;
    if (!os::read_registry_string(constants::program_registry_key, constants::today_skin_value, path)) {
        return constants::startup_globals().default_today_skin_path;
    }
    return path;
}

// Only ASCII letters are folded, so "Dark.SKIN" yields "skin" and passes on_file's test.
std::u16string lower_extension(const std::u16string& path) {
    std::u16string extension = os::get_extension(path);
    for (char16_t& c : extension) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return extension;
}

// The program's own dialog skins carry the main skin's name, but they have no main window.
bool is_dialog_skin(const std::u16string& path) {
    // Both sides are expanded, so a path written with a macro and the same path spelled out
    // compare equal.
    auto const& globals = constants::startup_globals();
    std::u16string const expanded = os::expanded_path(path);
    return os::paths_equal(expanded, os::expanded_path(globals.settings_skin_path)) ||
           os::paths_equal(expanded, os::expanded_path(globals.dialogs_skin_path));
}

}  // namespace

bool MySkinFinder::on_file(const std::u16string& path) {
    // Returning true keeps the walk going. A file that suits both kinds goes only into main_skins,
    // because that test comes first.
    if (lower_extension(path) != u"skin" || is_dialog_skin(path)) return true;
    skinner::Size const screen = skinner::get_screen_size();
    if (skinner::is_skin_file_suitable(path, constants::skin_compatibility_name, screen)) {
        put_path(main_skins, path);
    } else if (skinner::is_skin_file_suitable(path, constants::today_skin_compatibility_name, screen)) {
        put_path(today_skins, path);
    }
    return true;
}

bool MySkinFinder::on_folder(const std::u16string& path) {
    // Returning true without searching prunes this folder only. Every other folder is walked by
    // starting a new search of it with this same finder.
    if (os::is_path_prefix(u"%windows%", path)) return true;
    os::find_files(*this, path, u"*", u"*", false);
    return true;
}

bool MySkinFinder::find_path(const std::vector<std::u16string>& list, const std::u16string& path,
                             std::size_t& index) {
    std::u16string const wanted = os::expanded_path(path);
    // On a miss the loop leaves index at list.size(); put_path uses only the returned bool.
    for (index = 0; index < list.size(); ++index) {
        if (os::paths_equal(os::expanded_path(list[index]), wanted)) return true;
    }
    return false;
}

void MySkinFinder::put_path(std::vector<std::u16string>& list, const std::u16string& path) {
    std::size_t index = 0;
    // Replacing keeps a skin found under two spellings as one entry, and the later spelling wins.
    if (find_path(list, path, index)) list[index] = path;
    else list.push_back(path);
}

SettingsSkin::SettingsSkin(skinner::ControlTab* tab, const std::u16string& name, const Settings& settings)
    : ControlTabElement(tab, name) {
    skinner::Container* const inner = get_panel_container();
    main_ = std::make_unique<skinner::ControlComboBoxStringReadonly>(inner, u"cmbMain");
    today_ = std::make_unique<skinner::ControlComboBoxStringReadonly>(inner, u"cmbToday");
    main_preview_ = std::make_unique<skinner::ControlFrame>(inner, u"frmMainPreview");
    today_preview_ = std::make_unique<skinner::ControlFrame>(inner, u"frmTodayPreview");

    // Both walks feed one finder. on_file sorts each file by what the file says it fits, not by
    // the folder it was found in.
    os::find_files(finder_, os::join_path(u"%app_path%", u"skins"), u"*.skin", u"*", false);
    os::find_files(finder_, os::join_path(u"%app_path%", os::join_path(u"TodayPlugin", u"skins")), u"*.skin", u"*",
                   false);
    // The default start-screen skin ends up in the list even if the walk missed it; put_path
    // avoids a second entry when the walk found it.
    MySkinFinder::put_path(finder_.today_skins, constants::startup_globals().default_today_skin_path);

    fill(*main_, finder_.main_skins);
    std::size_t index = 0;
    // A saved skin that is not among the found files leaves nothing selected here and shows no
    // preview.
    if (MySkinFinder::find_path(finder_.main_skins, settings.skin, index)) {
        main_->set_selected_index(static_cast<int>(index));
        show_preview(false, static_cast<int>(index));
    }
    fill(*today_, finder_.today_skins);
    // Reusing index is harmless because find_path resets it to 0 before it searches.
    if (MySkinFinder::find_path(finder_.today_skins, read_today_skin(), index)) {
        today_->set_selected_index(static_cast<int>(index));
        show_preview(true, static_cast<int>(index));
    }
}

SettingsSkin::~SettingsSkin() = default;

void SettingsSkin::fill(skinner::ControlComboBoxStringReadonly& combo, const std::vector<std::u16string>& paths) {
    std::vector<std::u16string> names;
    for (const std::u16string& path : paths) names.push_back(os::get_name_without_extension(path));
    combo.set_items(std::move(names));
}

void SettingsSkin::on_selection_changed(skinner::Control* sender) {
    if (sender == main_.get()) show_preview(false, main_->get_selected_index());
    else if (sender == today_.get()) show_preview(true, today_->get_selected_index());
}

void SettingsSkin::show_preview(bool today, int index) {
    std::vector<std::u16string> const& list = today ? finder_.today_skins : finder_.main_skins;
    // Negative or too-large indices return without touching the frame, so its old picture stays.
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    std::u16string const& skin = list[static_cast<std::size_t>(index)];
    // The preview is named after the skin, so "skins/Dark.skin" gives "Dark_preview". It is looked
    // up first with the skin's folder, then with the skin file itself, and when both fail an empty
    // picture clears the frame.
    std::u16string const picture_name = os::get_name_without_extension(skin) + u"_preview";
    skinner::PictureRef picture(os::get_folder(skin), picture_name, true, 1);
    if (!picture.get_picture()) picture = skinner::PictureRef(skin, picture_name, true, 1);
    if (!picture.get_picture()) picture = skinner::PictureRef();
    (today ? today_preview_ : main_preview_)->set_picture(picture);
}

void SettingsSkin::apply(Settings& settings) {
    int const index = main_->get_selected_index();
    if (index >= 0 && index < static_cast<int>(finder_.main_skins.size())) {
        std::u16string const& chosen = finder_.main_skins[static_cast<std::size_t>(index)];
        if (chosen != settings.skin) {
            settings.skin = chosen;
            // The owner form gets the new skin at once, at the current screen size. Without an
            // owner, the choice is only recorded in settings.
            skinner::Form* const form = get_form();
            if (form && form->get_owner()) form->get_owner()->get_properties().set_skin(chosen, skinner::get_screen_size());
        }
    }
    // The start-screen skin is applied whether or not the main skin changed.
    apply_today_skin();
}

void SettingsSkin::apply_today_skin() {
    int const index = today_->get_selected_index();
    if (index < 0 || index >= static_cast<int>(finder_.today_skins.size())) return;
    std::u16string const& chosen = finder_.today_skins[static_cast<std::size_t>(index)];
    // The list holds paths with their macros, the registry the expanded path.
    if (os::paths_equal(os::expanded_path(chosen), os::expanded_path(read_today_skin()))) return;
    // The item is switched off and a change broadcast is sent, then after a pause the new path is
    // written and a second broadcast turns the item back on. The pause gives receivers of the
    // first broadcast time to act on it before the value changes.
    os::write_registry_dword(today_item_key, u"Enabled", 0);
    PostMessageW(HWND_BROADCAST, WM_WININICHANGE, reload_today_items, 0);
    Sleep(today_switch_pause_ms);
    // The path is stored expanded, which matches the comparison above that expands both sides.
    os::write_registry_string(constants::program_registry_key, constants::today_skin_value, os::expanded_path(chosen));
    os::write_registry_dword(today_item_key, u"Enabled", 1);
    PostMessageW(HWND_BROADCAST, WM_WININICHANGE, reload_today_items, 0);
}
