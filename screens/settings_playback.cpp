/*
 * Fills the mode combo with labels in the order of the play mode numbers, so a combo index is the
 * mode number itself, and sets the turn-off combo from the stored seconds. translated_modes is
 * used both at construction and after a reload. apply writes back each value only when its combo
 * holds a valid selection.
 */
#include "screens/settings_playback.h"

#include "app/settings.h"
#include "screens/turn_off_combo.h"
#include "skin/controls/combo_box_string.h"

namespace {

// In the order of the play mode numbers.
constexpr const char16_t* mode_keys[] = {u"PlaybackModeSingleFile", u"PlaybackModeSingleFileRepeat",
                                         u"PlaybackModeAllFilesByOrder", u"PlaybackModeAllFilesRepeating",
                                         u"PlaybackModeShuffle"};

}  // namespace

SettingsPlayback::SettingsPlayback(skinner::ControlTab* tab, const std::u16string& name, const Settings& settings)
    : ControlTabElement(tab, name) {
    mode_ = std::make_unique<skinner::ControlComboBoxStringReadonly>(get_panel_container(), u"cbMode");
    turn_off_ = std::make_unique<screens::ControlComboBoxTurnOff>(get_panel_container(), u"cbTurnOff");
    mode_->set_items(translated_modes());
    // The stored mode is used directly as the index; this holds only while mode_keys follows the
    // mode numbers.
    mode_->set_selected_index(settings.play.mode);
    turn_off_->select_seconds(settings.play.turn_off);
}

SettingsPlayback::~SettingsPlayback() = default;

std::vector<std::u16string> SettingsPlayback::translated_modes() {
    std::vector<std::u16string> labels;
    for (const char16_t* key : mode_keys) labels.push_back(translate(key));
    return labels;
}

void SettingsPlayback::load_properties() {
    ControlTabElement::load_properties();
    // replace_item_texts, not set_items, so the rows keep their places and the selected index
    // still names the same mode.
    mode_->replace_item_texts(translated_modes());
}

void SettingsPlayback::apply(Settings& settings) {
    int const mode = mode_->get_selected_index();
    // No selection (-1) or one past the end leaves the stored mode as it was.
    if (mode >= 0 && mode < mode_->get_item_count()) settings.play.mode = mode;
    int const turn_off = turn_off_->get_selected_index();
    auto const& delays = turn_off_->get_items();
    // Here an invalid selection keeps the old delay, whereas the recording page stores 0 in the
    // same case.
    if (turn_off >= 0 && turn_off < static_cast<int>(delays.size())) {
        settings.play.turn_off = delays[static_cast<std::size_t>(turn_off)].seconds;
    }
}
