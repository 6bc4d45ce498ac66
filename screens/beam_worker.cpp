#include "screens/beam_worker.h"

#include <utility>

namespace screens {

BeamWorker::BeamWorker(std::unique_ptr<BeamConnector> connector, std::u16string path)
    : connector_(std::move(connector)), path_(std::move(path)) {}

bool BeamWorker::start(const std::shared_ptr<BeamWorker>& worker, int priority) {
    worker->held_by_thread_ = worker;
    if (!worker->liba::Thread::start()) {
        worker->held_by_thread_.reset();
        return false;
    }
    worker->set_priority(priority);
    return true;
}

void BeamWorker::stop() {
    request_stop();
    connector_->cancel();
    std::lock_guard lock(mutex_);
    woken_.notify_all();
}

void BeamWorker::search() { wake(BeamState::searching); }

void BeamWorker::send_to(int device) {
    chosen_ = device;
    wake(BeamState::connecting);
}

void BeamWorker::wake(BeamState state) {
    std::lock_guard lock(mutex_);
    state_ = state;
    woken_.notify_all();
}

bool BeamWorker::wait_for_user() {
    std::unique_lock lock(mutex_);
    woken_.wait(lock, [&] {
        BeamState const state = state_;
        return is_stop_requested() || state == BeamState::searching || state == BeamState::connecting;
    });
    return !is_stop_requested();
}

void BeamWorker::run() {
    // From here the worker lives until this returns, whoever else lets it go.
    std::shared_ptr<BeamWorker> const keep = std::move(held_by_thread_);
    for (;;) {
        if (is_stop_requested()) return;
        if (state_ == BeamState::searching) {
            connector_->discover_devices();
            std::lock_guard lock(mutex_);
            // Only a search still wanted ends in the list; the user may not have asked
            // for another meanwhile, as the buttons are off while searching.
            if (state_ == BeamState::searching) state_ = BeamState::devices_found;
        }
        if (!wait_for_user()) return;
        if (state_ == BeamState::connecting) break;
    }
    if (connector_->connect(chosen_)) {
        state_ = BeamState::sending;
        connector_->send_file(path_);
    }
    state_ = BeamState::finished;
}

}  // namespace screens
