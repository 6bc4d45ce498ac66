/*
 * Lists the language files in the program's folder, selects the one the record names, and on apply
 * loads the chosen file into the form texts before storing the choice. LangFinder is the callback
 * handed to os::find_files: each reported path adds its base name to the vector the constructor
 * passed in, and that vector becomes the combo's items in the order found.
 */
#include "screens/settings_language.h"

#include "app/settings.h"
#include "foundation/paths.h"
#include "screens/refused_files.h"
#include "skin/controls/combo_box_string.h"
#include "skin/forms/form.h"
#include "skin/lookup/properties.h"

bool LangFinder::on_file(const std::u16string& path) {
    names_->push_back(os::get_name_without_extension(path));
    return true;
}

SettingsLanguage::SettingsLanguage(skinner::ControlTab* tab, const std::u16string& name, const Settings& settings)
    : ControlTabElement(tab, name) {
    languages_ = std::make_unique<skinner::ControlComboBoxStringReadonly>(get_panel_container(), u"cbLanguage");
    std::vector<std::u16string> names;
    LangFinder finder(names);
    os::find_files(finder, u"%app_path%", u"*.lng", u"*", false);
    languages_->set_items(names);
    // Row 0 is chosen first, so a record naming a language with no file still leaves a choice
    // while any file exists; the loop then picks the matching name, compared as paths rather than
    // as exact strings.
    languages_->set_selected_index(0);
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (os::paths_equal(names[index], settings.language)) {
            languages_->set_selected_index(static_cast<int>(index));
            break;
        }
    }
}

SettingsLanguage::~SettingsLanguage() = default;

void SettingsLanguage::apply(Settings& settings) {
    int const index = languages_->get_selected_index();
    // With no language file the combo is empty, any index is out of range, and the record keeps
    // its language.
    if (index < 0 || index >= languages_->get_item_count()) return;
    std::u16string const chosen = languages_->get_item_text(index);
    if (chosen == settings.language) return;
    // The copy only builds the new file's path; the record changes only once the file has loaded.
    Settings changed = settings;
    changed.language = chosen;
    std::u16string const path = changed.get_language_path();
    skinner::Form* const form = get_form();
    skinner::Form* const owner = form ? form->get_owner() : nullptr;
    // With an owner, the owner's load decides: if it fails the form's load is not tried, and if it
    // succeeds the form's load still runs but its result is ignored. Without an owner, the form's
    // own load decides.
    if ((owner && !owner->get_properties().set_language(path)) ||
        (form && !form->get_properties().set_language(path) && !owner)) {
        if (form) screens::report_refused_language(form, &form->get_properties(), path);
        return;
    }
    settings.language = chosen;
}
