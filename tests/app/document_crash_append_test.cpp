// A WAV recording cut off by kill -9 between two updates of its header holds more sound than
// the header says. The Document plays all of it and an append goes on after it, keeping it
// byte for byte; a file whose data is followed by a chunk of its own keeps its sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "audio/play_chain.h"
#include "audio/play_chain_factory.h"
#include "tests/app/document_fixture.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/child_process.h"

namespace {

using testing_support::read_host_file;
using testing_support::write_host_file;

std::uint32_t le32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// How the program's writers lay out a kind: where the data begins, the size of a frame or
// block, and the samples a block holds.
struct Layout {
    std::uint32_t data_start;
    std::uint32_t unit;
    std::uint32_t samples_per_unit;
};

struct Case {
    const char* what;
    Layout layout;
    // Whether the file is one that a crash cut off, else one whose sizes hold.
    bool crashed;
    std::function<void(const std::string& host)> make;
};

// 3.5 s of a tone recorded at 8000 Hz by the program's record chain in a process of its own,
// which is killed before it completes the file.
std::function<void(const std::string&)> crashed_recording(const char* key) {
    return [key](const std::string&) {
        testing_support::ChildProcess child(SONBRIX_RECORDING_CHILD, {key, "\\Music\\take.wav", "35"});
        ASSERT_EQ("recorded", child.read_line().substr(0, 8));
        child.kill_hard();
    };
}

// Samples of the decoded file from a position (in the reader's unit) on.
std::vector<std::int16_t> decoded_from(const std::u16string& path, std::uint32_t position) {
    auto const chain = audio::create_play_chain(path, nullptr);
    std::vector<std::int16_t> samples;
    if (!chain) return samples;
    chain->get_reader()->set_position(position);
    chain->drop_sound();
    for (;;) {
        audio::PCMData const block = chain->get_provider()->get_data(4000);
        if (block.is_empty()) break;
        std::size_t const old = samples.size();
        samples.resize(old + block.buffer.get_size() / 2);
        std::memcpy(samples.data() + old, block.buffer.get_data(), block.buffer.get_size() / 2 * 2);
    }
    return samples;
}

double loudness(const std::vector<std::int16_t>& samples) {
    double energy = 0;
    for (std::int16_t const sample : samples) energy += double(sample) * sample;
    return samples.empty() ? 0.0 : std::sqrt(energy / double(samples.size()));
}

class DocumentCrashAppend : public testing_support::DocumentFixture {
protected:
    DocumentCrashAppend() { std::filesystem::create_directories(device.host_path("Music")); }

    // The length of the file as the Document plays it. The sound goes on meanwhile, so the
    // position and the time left are read while the position stands still between two reads.
    double played_length(Document& document, const std::u16string& path) {
        playlist::Entry entry;
        entry.path = path;
        document.set_playlist(u"take", {entry}, 0, false);
        EXPECT_TRUE(document.play_item(0, 0));
        double length = -1;
        for (int attempt = 0; attempt < 1000 && length < 0; ++attempt) {
            double const position = document.get_position_seconds();
            double const remaining = document.get_remaining_seconds();
            if (document.get_position_seconds() == position) length = position + remaining;
        }
        document.stop();
        return length;
    }
};

TEST_F(DocumentCrashAppend, TheSoundPastAStaleHeaderIsPlayedAndKeptByAnAppend) {
    std::string const samples = wav_fixture::counting_bytes(8000);
    std::string const list = wav_fixture::chunk("LIST", "INFOISFT" + wav_fixture::le32(6) + "Other");
    Case const cases[] = {
        {"PCM", {44, 2, 1}, true, crashed_recording("PCM")},
        {"ADPCM", {90, 256, 500}, true, crashed_recording("ADPCM")},
        {"GSM", {60, 65, 320}, true, crashed_recording("GSM")},
        // Made elsewhere: a chunk after the data, which the RIFF size holds.
        {"PCM with a chunk after its data", {44, 2, 1}, false,
         [&](const std::string& host) {
             write_host_file(host, wav_fixture::riff(wav_fixture::pcm_fmt(1, 16, 8000).chunk() +
                                                     wav_fixture::data(samples) + list));
         }},
    };
    std::u16string const path = u"\\Music\\take.wav";
    std::string const host = device.host_path("Music/take.wav");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(host);
        std::filesystem::remove(host + ".bm");
        c.make(host);
        if (testing::Test::HasFatalFailure()) return;
        Layout const layout = c.layout;
        std::string const before = read_host_file(host);
        std::uint32_t const stated = le32_at(before, layout.data_start - 4);
        std::uint32_t const units = c.crashed ? static_cast<std::uint32_t>(before.size() - layout.data_start) / layout.unit
                                              : stated / layout.unit;
        if (c.crashed) {
            ASSERT_LT(layout.data_start + stated, before.size()) << "the crash left sound past the header's size";
            EXPECT_GE(units * layout.samples_per_unit, 8000u * 3 + 3600) << "what reached the file before the crash";
        }
        std::string const original = before.substr(layout.data_start, units * layout.unit);
        double const seconds = double(units) * layout.samples_per_unit / 8000;

        Document document;
        EXPECT_NEAR(played_length(document, path), seconds, 0.001) << "every whole block plays";

        ASSERT_TRUE(document.start_recording_append(path));
        ASSERT_TRUE(wait_until([&] { return document.get_position_seconds() >= 0.5; }));
        EXPECT_TRUE(document.stop());

        std::string const after = read_host_file(host);
        ASSERT_GT(after.size(), layout.data_start + original.size());
        EXPECT_TRUE(after.substr(layout.data_start, original.size()) == original) << "the old sound stays as it was";
        std::uint32_t const data_size = le32_at(after, layout.data_start - 4);
        EXPECT_EQ(layout.data_start + data_size, after.size()) << "the header tells all the data";
        EXPECT_EQ(le32_at(after, 4) + 8, after.size());
        EXPECT_EQ(data_size % layout.unit, 0u);
        std::uint32_t const all_units = data_size / layout.unit;
        if (layout.samples_per_unit > 1) {
            // The last block may be filled up with silence at the stop; the count leaves that out.
            std::uint32_t const fact = le32_at(after, layout.data_start - 12);
            EXPECT_GT(fact, (all_units - 1) * layout.samples_per_unit);
            EXPECT_LE(fact, all_units * layout.samples_per_unit);
        }
        std::uint32_t const old_position = layout.samples_per_unit > 1 ? units : units * layout.unit;
        Bookmarks const marks(get_bookmark_file_path(path));
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks.get(0).position, static_cast<std::int32_t>(old_position)) << "where the new part begins";

        double const added = double(all_units - units) * layout.samples_per_unit / 8000;
        EXPECT_GE(added, 0.4);
        EXPECT_NEAR(played_length(document, path), seconds + added, 0.001);
        EXPECT_GT(loudness(decoded_from(path, old_position)), 1000.0) << "the appended part is the recorded tone";
    }
}

}  // namespace
