/*
 * Implements both sides of the buffer. on_data runs on the recorder's thread: it copies each block
 * into a deque under the thread lock and wakes the worker. run takes blocks out one at a time on
 * the buffer's own thread and pushes each into the record chain. buffered_bytes_, in_flight_ and
 * buffering_ are shared through that lock, which the status getters also take. The thread is
 * started by the first accepted block.
 */
#include "audio/active_buffer.h"

#include <mutex>

#include "platform/memory_status.h"

namespace audio {

// The thread may be suspended waiting for a block, so it is resumed after the stop request; only
// then can it reach the stop check and let join return.
ActiveBuffer::~ActiveBuffer() {
    request_stop();
    resume();
    join();
}

PCMData ActiveBuffer::get_data(std::uint32_t) { return PCMData(); }

void ActiveBuffer::on_data(const PCMData& block) {
    // The copy is made before the lock is taken; it shares the block's bytes.
    PCMData const copy = block;
    std::lock_guard guard(get_lock());
    if (!buffering_) return;
    // The limit is checked before the block is added. buffering_ then stays false until reset.
    if (buffered_bytes_ > byte_limit) {
        buffering_ = false;
        return;
    }
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    if (status.dwAvailPhys < memory_floor) {
        buffering_ = false;
        return;
    }
    queue_.push_back(copy);
    buffered_bytes_ += static_cast<std::int32_t>(copy.get_size());
    if (!started_) started_ = start();
    // A wake-up that comes before the thread sleeps is kept, so none is lost.
    resume();
}

// The push into the record chain happens outside the lock, so on_data never waits for
// the encoder or the file system.
void ActiveBuffer::run() {
    suspend();
    while (!is_stop_requested()) {
        PCMData block;
        bool taken = false;
        {
            std::lock_guard guard(get_lock());
            if (!queue_.empty()) {
                block = queue_.front();
                queue_.pop_front();
                buffered_bytes_ -= static_cast<std::int32_t>(block.get_size());
                in_flight_ = 1;
                taken = true;
            }
        }
        if (!taken) {
            suspend();
            continue;
        }
        push_data(block);
        std::lock_guard guard(get_lock());
        in_flight_ = 0;
    }
}

bool ActiveBuffer::is_buffering() {
    std::lock_guard guard(get_lock());
    return buffering_;
}

std::int32_t ActiveBuffer::get_buffered_bytes() {
    std::lock_guard guard(get_lock());
    return buffered_bytes_;
}

std::uint32_t ActiveBuffer::get_block_count() {
    std::lock_guard guard(get_lock());
    return static_cast<std::uint32_t>(queue_.size()) + in_flight_;
}

void ActiveBuffer::reset() {
    std::lock_guard guard(get_lock());
    buffering_ = true;
    for (PCMData const& block : queue_) buffered_bytes_ -= static_cast<std::int32_t>(block.get_size());
    queue_.clear();
}

}  // namespace audio
