#include "screens/beam_form.h"

#include "foundation/log.h"
#include "foundation/paths.h"
#include "screens/message_forms.h"
#include "skin/lookup/properties.h"

namespace screens {

namespace {

constexpr double tick_seconds = 0.1;

}  // namespace

BeamForm::BeamForm(skinner::Form* owner, skinner::Properties* properties, const std::u16string& path,
                   std::unique_ptr<BeamConnector> connector)
    : skinner::Form(owner, properties, u"Beam", owner),
      file_name_(this, u"frmFileName"),
      devices_(this, u"lstDevices"),
      beam_(this, u"btnBeam"),
      progress_(this, u"pbProgress"),
      refresh_(this, u"btnRefresh"),
      path_(path),
      worker_(std::make_shared<BeamWorker>(std::move(connector), path)) {
    set_closes_on_escape(true);
    file_name_.set_text(os::get_file_name(path));
    timer_ = set_timer(tick_seconds);
    start_search();
}

BeamForm::~BeamForm() {
    kill_timer(timer_);
    stop_worker();
}

void BeamForm::execute() {
    BeamWorker::start(worker_, -1);
    do_modal();
    stop_worker();
}

// Never waits for the worker: it may wait for a device that does not answer.
void BeamForm::stop_worker() { worker_->stop(); }

bool BeamForm::can_close() {
    stop_worker();
    return true;
}

void BeamForm::start_search() {
    devices_.set_rows({get_properties().translate(u"BEAM_SEARCHING")});
    refresh_.set_enabled(false);
    beam_.set_enabled(false);
    worker_->search();
}

void BeamForm::on_click(skinner::Control* sender) {
    if (sender == &beam_) {
        // Only a device chosen from a finished search can be sent to.
        int const row = devices_.get_current_row();
        if (get_state() != State::choosing || row < 0 || row >= devices_.get_row_count()) return;
        beam_.set_enabled(false);
        refresh_.set_enabled(false);
        worker_->send_to(row);
    } else if (sender == &refresh_) {
        start_search();
    } else if (sender != nullptr && sender->get_name() == u"btnOk") {
        close();
    }
}

void BeamForm::on_selection_changed(skinner::Control* sender) {
    if (sender != &devices_) return;
    int const row = devices_.get_current_row();
    beam_.set_enabled(get_state() == State::choosing && row >= 0 && row < devices_.get_row_count());
}

void BeamForm::show_devices() {
    progress_.set_progress(1.0);
    refresh_.set_enabled(true);
    std::vector<std::u16string> names;
    for (BeamDevice const& device : worker_->connector().get_devices()) names.push_back(device.name);
    if (names.empty()) {
        devices_.set_rows({get_properties().translate(u"BEAM_NO_DEVICES")});
        return;
    }
    devices_.set_rows(names);
    worker_->set_state(State::choosing);
    devices_.set_current_row(-1);
    devices_.set_current_row(0);
}

void BeamForm::on_timer_broadcast(UINT_PTR id) {
    if (id != timer_) {
        skinner::Form::on_timer_broadcast(id);
        return;
    }
    // A tick that comes while the error form below runs is not a step of its own.
    if (in_step_) return;
    in_step_ = true;
    BeamConnector& connector = worker_->connector();
    switch (get_state()) {
    case State::searching: {
        double const progress = connector.get_progress();
        progress_.set_progress(progress);
        os::get_log() << "connector.get_progress() = " << progress << "\n";
        break;
    }
    case State::devices_found: show_devices(); break;
    case State::choosing:
    case State::connecting: break;
    case State::sending: progress_.set_progress(connector.get_progress()); break;
    case State::finished:
        if (finished_) break;
        finished_ = true;
        sent_ = connector.succeeded();
        if (!sent_) show_error(this, &get_properties(), u"on_failed_to_beam_caption", u"on_failed_to_beam");
        close();
        break;
    }
    in_step_ = false;
}

}  // namespace screens
