// The wave-out device model: a worker thread per open device plays the queued buffers in
// order through the chosen back end, a piece at a time, and gives each back with
// MM_WOM_DONE. Reset, pause and close act under the device's lock and never wait for the
// notification thread.
#include <vector>

#include "platform/linux/sound/wave_devices.h"

namespace platform::detail {

namespace {

// The state of one open output device. The worker in play_queue and every waveOut call below read
// and change these fields only while holding device.lock.
struct WaveOutDevice : WaveDevice<HWAVEOUT> {
    std::unique_ptr<WaveOutput> output;
    // Set back to 0 whenever the front buffer is given back, so the next buffer starts at its
    // first byte.
    std::uint32_t played = 0;        // bytes of the front buffer played so far
    std::uint64_t position = 0;      // bytes played since the open or the last reset
    // play_queue reads this before it unlocks to play and compares it after. A reset in between
    // has already returned the buffers and zeroed position, so the piece must not be counted
    // against the new queue.
    std::uint64_t generation = 0;    // counts resets, so that a piece in flight is forgotten
    bool paused = false;
    // The last value set, returned by waveOutGetVolume. It is kept here because the default
    // set_volume of a back end ignores the value.
    DWORD volume = 0xFFFFFFFFu;
};

WaveDeviceTable<WaveOutDevice>& devices() {
    static auto* const table = new WaveDeviceTable<WaveOutDevice>(HandleKind::wave_out);  // lives to the process end
    return *table;
}

// With the device's lock held.
void give_back_front(WaveOutDevice& device) {
    device.played = 0;
    give_back_front(device, MM_WOM_DONE);
}

// The body of each device's worker thread. It copies at most one piece of the front buffer while
// holding the lock, then plays it with the lock released, so Write, Pause, Reset and Close can run
// while a piece plays. Example: a 10-byte buffer with 4-byte frames and a piece of at least 12
// bytes plays 8 bytes first. The 2 bytes left give a size of 0, and the buffer goes back.
void play_queue(WaveOutDevice& device) {
    std::uint32_t const frame = device.format.frame_bytes();
    std::uint32_t const piece_bytes = piece_frames(device.format) * frame;
    // One piece buffer for the worker's whole life. Playing from this copy means a buffer given
    // back by a reset during play() is no longer read.
    std::vector<std::uint8_t> piece(piece_bytes);
    std::unique_lock guard(device.lock);
    for (;;) {
        // Closing is checked before anything else, so a close ends the worker even while the
        // device is paused or buffers are still queued.
        device.changed.wait(guard, [&] { return device.closing || (!device.paused && !device.queue.empty()); });
        if (device.closing) return;
        WAVEHDR& header = *device.queue.front();
        std::uint32_t const left = header.dwBufferLength - device.played;
        // A trailing part of a frame is skipped, not played.
        std::uint32_t const size = std::min(left, piece_bytes) / frame * frame;
        // A size of 0 covers three cases: a fully played buffer, an empty one, or one with only
        // part of a frame left. Each goes back with MM_WOM_DONE without playing anything.
        if (size == 0) {
            give_back_front(device);
            continue;
        }
        std::copy_n(reinterpret_cast<const std::uint8_t*>(header.lpData) + device.played, size, piece.data());
        std::uint64_t const generation = device.generation;
        guard.unlock();
        // play() may block for the length of the piece. A pause takes effect only when the worker
        // next waits, so the piece already handed over finishes.
        device.output->play(piece.data(), size);
        guard.lock();
        // No reset happened during play(), so the piece belongs to the same front buffer and
        // counts toward both offsets.
        if (generation == device.generation) {
            device.played += size;
            device.position += size;
        }
    }
}

// The action receives only the device. It does not use the lock that with_wave_device passes.
template <class Action>
MMRESULT with_device(HWAVEOUT handle, Action action) {
    return with_wave_device(devices(), handle,
                            [&](WaveOutDevice& device, std::unique_lock<std::mutex>&) { return action(device); });
}

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

// A single device is always reported.
UINT waveOutGetNumDevs() { return 1; }

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    static_cast<void>(instance);
    // Opening succeeds only when the chosen back end returns an output. Otherwise error holds what
    // open_wave_output reported.
    auto const open_output = [](WaveOutDevice& device, const WaveFormat& wave_format, MMRESULT& error) {
        device.output = open_wave_output(wave_format, error);
        return device.output != nullptr;
    };
    // play_queue is given here as the body of the device's worker.
    return open_wave_device(devices(), handle, device_id, format, callback, flags, MM_WOM_OPEN, open_output,
                            play_queue);
}

MMRESULT waveOutClose(HWAVEOUT handle) {
    // The first action makes a play() that is blocked past its sound's time return. The second
    // lets the back end finish before the device closes.
    return close_wave_device(
        devices(), handle, MM_WOM_CLOSE,
        [](WaveOutDevice& device, std::unique_lock<std::mutex>&) { device.output->stop_waiting(); },
        [](WaveOutDevice& device) { device.output->finish(); });
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
    return prepare_wave_header(devices(), handle, header, header_size);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
    return unprepare_wave_header(devices(), handle, header, header_size);
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT header_size) {
    // The header is checked before the handle is looked up, so a bad header is refused whatever
    // the handle.
    if (MMRESULT const error = check_wave_header(header, header_size)) return error;
    return with_device(handle, [&](WaveOutDevice& device) {
        MMRESULT const error = queue_wave_header(device.queue, *header);
        // Wakes the worker, which may be sleeping on an empty queue.
        if (error == MMSYSERR_NOERROR) device.changed.notify_all();
        return error;
    });
}

MMRESULT waveOutPause(HWAVEOUT handle) {
    return with_device(handle, [](WaveOutDevice& device) {
        // The back end is paused only on the change from playing, so repeated pauses reach it
        // once.
        if (!device.paused) device.output->pause();
        device.paused = true;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutRestart(HWAVEOUT handle) {
    return with_device(handle, [](WaveOutDevice& device) {
        // The back end restarts only if it was paused. The notify always wakes the worker, which
        // then checks the queue again.
        if (device.paused) device.output->restart();
        device.paused = false;
        device.changed.notify_all();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutReset(HWAVEOUT handle) {
    return with_device(handle, [](WaveOutDevice& device) {
        // The order matters: the generation is bumped first so the piece in flight is forgotten,
        // then every queued buffer goes back, then the back end drops sound it already holds. The
        // paused flag stays as it was.
        ++device.generation;
        device.position = 0;
        while (!device.queue.empty()) give_back_front(device);
        device.output->discard();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT time_size) {
    if (!time || time_size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    return with_device(handle, [time](WaveOutDevice& device) {
        time->wType = TIME_BYTES;
        // The position counts bytes and is cut to 32 bits.
        time->u.cb = static_cast<DWORD>(device.position);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume) {
    return with_device(handle, [volume](WaveOutDevice& device) {
        device.volume = volume;
        device.output->set_volume(volume);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutGetVolume(HWAVEOUT handle, LPDWORD volume) {
    if (!volume) return MMSYSERR_INVALPARAM;
    return with_device(handle, [volume](WaveOutDevice& device) {
        *volume = device.volume;
        return MMSYSERR_NOERROR;
    });
}
