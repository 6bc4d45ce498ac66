// The beam form's worker: searches for devices, then connects and sends the file chosen,
// on a thread of its own that the user-interface thread follows through its state. The
// thread keeps the worker alive until it ends, so the form may close and go at once while
// a step still waits for a device: stopping never waits for the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "app/beam_connector.h"
#include "foundation/thread.h"

namespace screens {

enum class BeamState { searching, devices_found, choosing, connecting, sending, finished };

class BeamWorker : private liba::Thread {
public:
    BeamWorker(std::unique_ptr<BeamConnector> connector, std::u16string path);

    // Starts the thread at the priority level; false when it cannot be made.
    static bool start(const std::shared_ptr<BeamWorker>& worker, int priority);
    // Cancels what the worker does and lets it end on its own; returns at once.
    void stop();

    // Asks for a search, or for sending to the device of that index in the connector's
    // list; each wakes the worker.
    void search();
    void send_to(int device);

    BeamState get_state() const { return state_; }
    // Set by the user-interface thread when it shows the devices found.
    void set_state(BeamState state) { state_ = state; }
    BeamConnector& connector() { return *connector_; }

private:
    void run() override;
    // Blocks the worker until the user asks for another search or for sending; false when
    // it is to stop.
    bool wait_for_user();
    void wake(BeamState state);

    std::unique_ptr<BeamConnector> connector_;
    std::u16string const path_;
    // Written by both threads; the worker's waits are guarded by the mutex.
    std::atomic<BeamState> state_{BeamState::searching};
    // The device chosen; read by the worker only after it was woken to send.
    std::atomic<int> chosen_{0};
    std::mutex mutex_;
    std::condition_variable woken_;
    // The running thread's hold on the worker, taken over by the thread when it begins.
    std::shared_ptr<BeamWorker> held_by_thread_;
};

}  // namespace screens
