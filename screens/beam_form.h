// Sends one file to another device over infrared: searches for devices on a worker thread,
// lists them, sends to the one chosen while a bar runs, and reports a failure. The worker
// waits for the user between the search and the sending; closing the form at any time
// cancels what the worker does and returns at once, whatever the worker waits for: the
// worker ends on its own.
#pragma once

#include <memory>
#include <string>

#include "app/beam_connector.h"
#include "screens/beam_worker.h"
#include "skin/controls/button.h"
#include "skin/forms/form.h"
#include "skin/controls/frame.h"
#include "skin/controls/progress.h"
#include "skin/controls/string_list.h"

namespace screens {

// Skin form "Beam".
class BeamForm : public skinner::Form {
public:
    using State = BeamState;

    BeamForm(skinner::Form* owner, skinner::Properties* properties, const std::u16string& path,
             std::unique_ptr<BeamConnector> connector = std::make_unique<BeamConnector>());
    ~BeamForm() override;

    // Runs the worker while the form runs modally; returns when the form has closed.
    void execute();

    void on_click(skinner::Control* sender) override;
    void on_selection_changed(skinner::Control* sender) override;
    void on_timer_broadcast(UINT_PTR id) override;
    bool can_close() override;

    State get_state() const { return worker_->get_state(); }
    // True once a file went across.
    bool was_sent() const { return sent_; }

private:
    void start_search();
    void show_devices();
    void stop_worker();

    skinner::ControlFrame file_name_;
    skinner::ControlListString devices_;
    skinner::ControlButton beam_;
    skinner::ControlProgress progress_;
    skinner::ControlButton refresh_;
    std::u16string path_;
    UINT_PTR timer_ = 0;
    bool in_step_ = false;
    bool sent_ = false;
    bool finished_ = false;
    // Shared with the worker's thread, which may outlive the form.
    std::shared_ptr<BeamWorker> worker_;
};

}  // namespace screens
