/*
 * Runs one conversion as a modal form. The constructor opens a play chain on the source and links
 * its provider into the MP3 encoder. execute opens the writer, links the encoder to it and starts
 * the worker thread, whose run pulls the source through in blocks. Meanwhile a 0.1-second timer
 * moves the progress bar and closes the form once the worker has set an outcome. Closing the form
 * by any route ends do_modal; execute then joins the worker, turns a still-running outcome into
 * cancelled and removes the destination unless it was converted.
 */
#include "screens/convert_form.h"

#include "app/text_utils.h"
#include "audio/bookmarks.h"
#include "audio/encoder_mp3.h"
#include "audio/file_reader_mp3.h"
#include "audio/file_writer_mp3.h"
#include "audio/play_chain_factory.h"
#include "foundation/file_info.h"
#include "foundation/file_system.h"
#include "foundation/paths.h"
#include "screens/message_forms.h"

namespace screens {

namespace {

// Period of the progress timer in seconds; also how soon after the worker finishes the form
// notices it and closes.
constexpr double tick_seconds = 0.1;

}  // namespace

ConvertForm::ConvertForm(skinner::Form* owner, skinner::Properties* properties, const std::u16string& source,
                         const std::u16string& destination)
    : skinner::Form(owner, properties, u"Convert", owner),
      file_name_(this, u"frmFileName"),
      progress_(this, u"pbProgress"),
      cancel_(this, u"btnCancel"),
      chain_(audio::open_play_chain_plain(source)),
      encoder_(std::make_unique<audio::EncoderMP3>(bit_rate)),
      source_(source),
      destination_(destination) {
    set_closes_on_escape(true);
    file_name_.set_text(os::get_file_name(source));
    // A chain without a reader counts as no chain, so can_convert, has_enough_space, execute and
    // the timer all treat the source as unreadable.
    if (chain_ != nullptr && chain_->get_reader() == nullptr) chain_.reset();
    // From here on, decoded sound from the chain flows into the encoder; the destructor undoes
    // this link.
    if (chain_ != nullptr) audio::connect(chain_->get_provider(), encoder_.get());
    timer_ = set_timer(tick_seconds);
}

ConvertForm::~ConvertForm() {
    // The order matters: the timer stops first so no tick closes anything, the worker is joined
    // before the writer it uses is freed, and only then is a partial file removed.
    kill_timer(timer_);
    stop_worker();
    discard_unfinished_file();
    if (chain_ != nullptr) audio::connect(chain_->get_provider(), nullptr);
}

void ConvertForm::release_writer() {
    if (writer_ == nullptr) return;
    // The encoder pushes its last frames on when it goes: they must not reach a freed writer.
    audio::connect(static_cast<audio::Provider<audio::MP3Data>*>(encoder_.get()), nullptr);
    writer_.reset();
}

void ConvertForm::discard_unfinished_file() {
    release_writer();
    // started_ limits the removal to a file this form's writer may have made; before execute
    // nothing at the destination belongs to the form.
    if (started_ && outcome_ != Outcome::converted) os::FileInfo(destination_).remove();
}

bool ConvertForm::has_enough_space() {
    if (chain_ == nullptr) return false;
    // The MP3 file's expected size in bytes at the encoder's constant bit rate.
    double const bytes = bit_rate / 8.0 * chain_->get_reader()->get_duration();
    // Free space must be strictly greater: a 60-second source at 64000 bits per second needs more
    // than 64000 / 8 * 60 = 480000 bytes.
    return os::get_disk_free_space(os::get_folder(destination_)) > bytes;
}

ConvertForm::Outcome ConvertForm::execute() {
    if (chain_ == nullptr) return Outcome::failed;
    writer_ = std::make_unique<audio::FileWriterMP3>(destination_, false);
    // From here on, a failed or cancelled run removes the destination.
    started_ = true;
    audio::connect(static_cast<audio::Provider<audio::MP3Data>*>(encoder_.get()), writer_.get());
    // If the file did not open or the thread did not start, no modal loop runs and the outcome is
    // failed at once.
    if (!writer_->is_open() || !start()) {
        outcome_ = Outcome::failed;
    } else {
        set_priority(-1);
        do_modal();
    }
    // A tick of the closed form would close the error form shown next, before it was read.
    kill_timer(timer_);
    timer_ = 0;
    // The worker is joined before the writer is touched, since a cancelled worker may still be
    // inside read_block.
    stop_worker();
    discard_unfinished_file();
    if (outcome_ == Outcome::failed) {
        // This form has left the screen: the error stands over the form it was opened from,
        // which is in front again once the error is answered.
        skinner::Form* const over = get_owner() != nullptr ? get_owner() : this;
        show_error(over, &get_properties(), u"on_failed_to_convert_caption", u"on_failed_to_convert");
    }
    return outcome_;
}

void ConvertForm::stop_worker() {
    request_stop();
    join();
    Outcome running = Outcome::running;
    // Only an outcome that is still running becomes cancelled, so a conversion that finished just
    // as the form closed stays converted.
    outcome_.compare_exchange_strong(running, Outcome::cancelled);
}

void ConvertForm::run() {
    // A false result counts as cancelled only when a stop was asked for; otherwise it is a
    // failure.
    outcome_ = convert() ? Outcome::converted : (is_stop_requested() ? Outcome::cancelled : Outcome::failed);
}

bool ConvertForm::convert() {
    audio::FileReader* const reader = chain_->get_reader();
    // Each pass hands block_bytes = 5000 bytes of the source to the reader, which pushes them down
    // the chain into the encoder and writer. The loop ends on a stop request, at the end, on an
    // invalid reader or on a writer no longer open.
    while (!is_stop_requested() && !reader->is_at_end() && reader->is_valid() && writer_->is_open()) {
        reader->read_block(block_bytes);
    }
    // Stopped early or broken: the writer is left for discard_unfinished_file to release.
    if (!reader->is_at_end()) return false;
    if (!finish_file()) return false;
    // Bookmarks are carried only after the file is closed, because they are mapped by reading the
    // new MP3 file.
    carry_bookmarks();
    return true;
}

bool ConvertForm::finish_file() {
    writer_->end_stream(encoder_->end_stream());
    bool const written = writer_->is_open();
    release_writer();
    return written;
}

void ConvertForm::carry_bookmarks() {
    Bookmarks const old_marks(get_bookmark_file_path(source_));
    if (old_marks.size() == 0) return;
    audio::FileReader* const source = chain_->get_reader();
    audio::FileReaderMP3 mp3(destination_);
    // Maps a source byte position to the same time in the new file: source bytes to seconds, then
    // seconds to MP3 bytes, since the two formats have different byte rates.
    auto const moved = [&](std::int32_t position) {
        double const seconds = source->bytes_to_time(static_cast<std::uint32_t>(position));
        return static_cast<std::int32_t>(mp3.time_to_bytes(seconds));
    };
    Bookmarks marks;
    // Played bookmarks go in first, in their play order, so the new list keeps that order.
    for (int place = 0; place < old_marks.get_play_count(); ++place) {
        Bookmark const& mark = old_marks.get_played(place);
        marks.insert(moved(mark.position), mark.name, true);
    }
    for (Bookmark const& mark : old_marks.get_records()) {
        // play == -1 marks a bookmark outside the play order; the played ones were inserted above
        // and are not added twice.
        if (mark.play == -1) marks.insert(moved(mark.position), mark.name, false);
    }
    marks.save(get_bookmark_file_path(destination_));
}

void ConvertForm::on_timer_broadcast(UINT_PTR id) {
    // Other timers are the base form's.
    if (id != timer_) {
        skinner::Form::on_timer_broadcast(id);
        return;
    }
    // With no readable source the form closes on the first tick.
    if (chain_ == nullptr) {
        close();
        return;
    }
    audio::FileReader* const reader = chain_->get_reader();
    progress_.set_progress_in_range(0.0, reader->get_size(), reader->get_position());
    // Any finished outcome closes the form, which ends do_modal in execute.
    if (outcome_ != Outcome::running) close();
}

void ConvertForm::on_click(skinner::Control* sender) {
    if (sender == &cancel_) close();
}

}  // namespace screens
