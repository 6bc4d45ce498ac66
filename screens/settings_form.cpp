/*
 * Builds the settings form by creating the tab control first and then each page on it from the
 * caller's record, then the main menu, and sizes the window at once. The record is held by pointer
 * and never copied: the pages read it in their constructors and write into it again in can_close.
 * The destructor releases the pages explicitly, newest first, before the members' own destruction
 * reaches the tab. layout and the constructor share fill_work_area, so the form keeps covering the
 * shell's work area whenever it is laid out.
 */
#include "screens/settings_form.h"

#include <algorithm>

#include "screens/settings_associate.h"
#include "screens/settings_buttons.h"
#include "screens/settings_language.h"
#include "screens/settings_playback.h"
#include "screens/settings_recording.h"
#include "screens/settings_schedule.h"
#include "screens/settings_skin_page.h"
#include "skin/forms/form_impl.h"
#include "skin/menus/menu_main_button.h"
#include "skin/controls/tab.h"

SettingsForm::SettingsForm(skinner::Form* owner, skinner::Properties* properties, Settings* settings)
    : skinner::Form(owner, properties, u"Settings", owner), settings_(settings) {
    // Every page below takes the tab's pointer, so the tab must exist before any of them.
    tab_ = std::make_unique<skinner::ControlTab>(this, u"tabSettings");
    recording_ = std::make_unique<SettingsRecording>(tab_.get(), u"tabRecording", *settings);
    playback_ = std::make_unique<SettingsPlayback>(tab_.get(), u"tabPlayback", *settings);
    buttons_ = std::make_unique<SettingsButtons>(tab_.get(), u"tabButtons", *settings);
    schedule_ = std::make_unique<SettingsSchedule>(tab_.get(), u"tabSchedule", *settings);
    associate_ = std::make_unique<SettingsAssociate>(tab_.get(), u"tabAssociate", *settings);
    language_ = std::make_unique<SettingsLanguage>(tab_.get(), u"tabLanguage", *settings);
    skin_ = std::make_unique<SettingsSkin>(tab_.get(), u"tabSkin", *settings);
    menu_ = std::make_unique<skinner::ControlMenuMain>(this, u"menuMain");
    // Sized here as well as in layout, so the form covers the work area before its first layout
    // pass.
    fill_work_area();
}

SettingsForm::~SettingsForm() {
    // The pages go before the tab control that lists them.
    skin_.reset();
    language_.reset();
    associate_.reset();
    schedule_.reset();
    buttons_.reset();
    playback_.reset();
    recording_.reset();
}

void SettingsForm::on_click(skinner::Control* sender) {
    // Only the button named btnOk closes the form; a null sender or any other control is ignored.
    if (sender && sender->get_name() == u"btnOk") close();
}

bool SettingsForm::can_close() {
    // Every apply returns nothing, so a page that refuses a value, such as a language file that
    // fails to load, keeps its old field and the form still closes.
    recording_->apply(*settings_);
    playback_->apply(*settings_);
    language_->apply(*settings_);
    skin_->apply(*settings_);
    buttons_->apply(*settings_);
    schedule_->apply(*settings_);
    associate_->apply(*settings_);
    return true;
}

void SettingsForm::layout() {
    skinner::Form::layout();
    if (get_current_size().width == 0) return;  // not laid out yet
    fill_work_area();
}

void SettingsForm::fill_work_area() {
    skinner::Point origin;
    skinner::Size area;
    skinner::get_work_area(true, origin, area);
    skinner::Size const least = get_min_size();
    // The width is the larger of the work area's and get_min_size's width; the height is compared
    // with get_least_height instead. For example, a 240 by 268 work area with a least width of 320
    // and a least height of 200 gives 320 by 268.
    move_window(origin, {std::max(area.width, least.width), std::max(area.height, get_least_height())});
}
