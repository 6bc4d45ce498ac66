#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "audio/blocks.h"
#include "audio/stream_ends.h"
#include "foundation/stopwatch.h"

namespace audio {

// The level of the sound being recorded and how long the input has stayed quiet. Passes
// every block on unchanged; reads the first channel only.
class LevelMeterRecord : public Processor<PCMData, PCMData> {
public:
    explicit LevelMeterRecord(double silence_limit);
    ~LevelMeterRecord() override = default;

    // 0..1: a sample above it counts as loud.
    void set_threshold(double threshold);
    // The positive peak of the last block, 0..1.
    double get_level();
    // Whether the input has stayed quiet for longer than the silence limit.
    bool is_silence_too_long();

    // Voice activation: while unlinked, the meter holds back the blocks that follow a loud
    // one instead of dropping them, until link_to hands them on. So a resume that comes
    // some blocks after the speech began still writes on from the loud block. Once the input
    // has been quiet longer than the silence limit again, no resume wants that sound: the
    // meter drops it and watches for the next loud block, so it holds at most the sound
    // from a loud block to the silence limit past the last loud sample.
    void hold_after_loud_block(bool on);
    // Links (null: unlinks) the meter's output. A link first hands on what was held back and
    // ends the holding; an unlink forgets what was held and watches anew for a loud block.
    void link_to(Consumer<PCMData>* consumer);
    // Voice activation's resume: links as link_to does unless the input has been quiet longer
    // than the silence limit, tested under the same lock, so that no block drops the held
    // sound between the test and the link. True when it linked.
    bool link_unless_silent(Consumer<PCMData>* consumer);
    // The sample frames held back now.
    std::uint64_t get_held_frames();

    void on_data(const PCMData& in) override;
    PCMData process(const PCMData& in) override;

private:
    double level_ = 0.0;
    double threshold_ = 0.0;
    double quiet_time_ = 0.0;
    double silence_limit_;
    bool last_block_loud_ = false;
    bool holding_ = false;
    bool loud_while_unlinked_ = false;
    std::vector<PCMData> held_;

    void hold(const PCMData& block);
    void link(Consumer<PCMData>* consumer);
};

// The level of the sound being heard now, last in the play graph. The player pulls ahead,
// so the meter keeps the levels of the blocks it passed on, one per fifteenth of a second,
// and its clock tells which of them is playing.
class LevelMeter : public Processor<PCMData, PCMData> {
public:
    LevelMeter() = default;
    ~LevelMeter() override = default;

    double get_current_level();
    // Pauses or resumes the clock together with the player.
    void set_paused(bool paused);
    // Forgets the queued levels (playback stopped).
    void clear();

    PCMData process(const PCMData& in) override;

protected:
    // The clock: seconds since its last restart.
    virtual double read_clock() const { return clock_.elapsed(); }
    virtual void restart_clock() { clock_.restart(); }

private:
    struct LevelRecord {
        std::vector<double> levels;
        std::uint32_t sample_rate;
        double duration;
    };

    double now() const { return paused_ ? pause_time_ : read_clock(); }
    void drop_heard(double now);
    static LevelRecord measure(const PCMData& in, double windows_per_second);

    os::Stopwatch clock_;
    std::deque<LevelRecord> queue_;
    double consumed_ = 0.0;
    double const windows_per_second_ = 15.0;
    double pause_time_ = 0.0;
    bool paused_ = false;
};

}  // namespace audio
