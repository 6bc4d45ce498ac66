/*
 * Loads, edits and saves bookmarks stored as XML: a Bookmarks element whose Bookmark children
 * carry Name, Position and Play. In memory, records_ stays sorted by position. play_order_ holds
 * the indices into records_ of the played records, in play sequence, and each record's play field
 * is its counter or -1. Any insertion into records_ must shift the play_order_ indices at or after
 * the insertion point. Saving writes the played records first, in play order, so a load numbers
 * them back in the same sequence.
 */
#include "audio/bookmarks.h"

#include <algorithm>
#include <limits>

#include "foundation/file_info.h"
#include "foundation/xml_node.h"

namespace {

const char16_t* const list_element = u"Bookmarks";
const char16_t* const bookmark_element = u"Bookmark";

// Position sums are computed in 64 bits and clamped here, so they never wrap.
int clamp_to_int(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Text, comments and the like carry no bookmark: an element's name never starts with '#'.
bool is_element(const os::XmlNode& node) {
    std::u16string const name = node.get_name();
    return !name.empty() && name[0] != u'#';
}

bool write_bookmark(const os::XmlNode& list, const Bookmark& record, bool played) {
    os::XmlNode const element = list.append_element(bookmark_element);
    return liba::write_attribute_text(element, u"Name", record.name) &&
           liba::write_attribute_int(element, u"Position", record.position) &&
           liba::write_attribute_bool(element, u"Play", played);
}

}  // namespace

Bookmarks::Bookmarks(const std::u16string& path) {
    // Delegates to the constructor that reports a refusal and drops the reason.
    liba::FileRefusal ignored;
    *this = Bookmarks(path, ignored);
}

Bookmarks::Bookmarks(const std::u16string& path, liba::FileRefusal& refusal) {
    os::XmlNode const document = os::XmlNode::load_document(path, refusal);
    // A missing file is not a refusal: it gives an empty list.
    if (refusal == liba::FileRefusal::unreadable && !os::FileInfo(path).exists()) refusal = liba::FileRefusal::none;
    os::XmlNode const list = document.find_child(list_element);
    // A document that parses but lacks the list element is reported as not understood. A document
    // that failed to load keeps its load refusal.
    if (document.is_valid() && !list.is_valid()) refusal = liba::FileRefusal::not_understood;
    if (!list.is_valid()) return;
    int counter = 0;
    for (int i = 0; i < list.get_child_count(); ++i) {
        os::XmlNode const node = list.get_child(i);
        if (!is_element(node)) continue;
        Bookmark record;
        bool played = false;
        liba::read_attribute_text(node, u"Name", record.name);
        int position = 0;
        // Without a readable Position, the record keeps the position it was constructed with.
        if (liba::read_attribute_int(node, u"Position", position)) record.position = position;
        liba::read_attribute_bool(node, u"Play", played);
        // Played records are numbered in document order, which save writes in play order.
        record.play = played ? counter++ : -1;
        records_.push_back(std::move(record));
    }
    // The sort is stable, so records at equal positions keep their document order.
    std::stable_sort(records_.begin(), records_.end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.position < b.position; });
    for (int i = 0; i < size(); ++i)
        if (records_[static_cast<std::size_t>(i)].play != -1) play_order_.push_back(i);
    // Example: records at 500 (play 0) and 100 (play 1) become records_ [100, 500] and play_order_
    // [1, 0].
    std::sort(play_order_.begin(), play_order_.end(), [this](int a, int b) {
        return records_[static_cast<std::size_t>(a)].play < records_[static_cast<std::size_t>(b)].play;
    });
}

bool Bookmarks::save(const std::u16string& path) const {
    os::XmlNode const document = os::XmlNode::create_document();
    os::XmlNode const list = document.append_element(list_element);
    bool written = list.is_valid();
    // Every write is attempted even after a failure; written only records whether all succeeded.
    for (int index : play_order_) written = write_bookmark(list, records_[static_cast<std::size_t>(index)], true) && written;
    for (const Bookmark& record : records_)
        if (record.play == -1) written = write_bookmark(list, record, false) && written;
    return document.save_document(path) && written;
}

const Bookmark& Bookmarks::get_played(int place) const {
    return records_.at(static_cast<std::size_t>(get_played_index(place)));
}

// The length runs to the next record's position, or to total for the last record. Positions 100
// and 250 give 150, and a last record at 250 with total 1000 gives 750.
int Bookmarks::get_length(int index, int total) const {
    std::int64_t const start = get(index).position;
    std::int64_t const end = index + 1 < size() ? get(index + 1).position : total;
    return clamp_to_int(end - start);
}

int Bookmarks::get_played_length(int place, int total) const { return get_length(get_played_index(place), total); }

int Bookmarks::next_played(int place) const {
    for (int next = std::max(place + 1, 0); next < get_play_count(); ++next)
        if (get_played(next).play != -1) return next;
    return get_play_count();
}

// The first record at or after the position. A record already at that exact position is returned
// unchanged, and the name and play are ignored.
int Bookmarks::insert(std::int32_t position, const std::u16string& name, bool play) {
    auto const found = std::lower_bound(records_.begin(), records_.end(), position,
                                        [](const Bookmark& record, std::int32_t p) { return record.position < p; });
    int const index = static_cast<int>(found - records_.begin());
    if (found != records_.end() && found->position == position) return index;
    records_.insert(found, Bookmark{name, position, -1});
    // Shifted before add_to_play_order, so the existing indices keep naming their records. The new
    // index is not in the order yet.
    shift_play_order(index, 1);
    if (play) add_to_play_order(index);
    return index;
}

void Bookmarks::add_to_play_order(int index) {
    Bookmark& record = records_.at(static_cast<std::size_t>(index));
    if (record.play != -1) return;
    // A record added to the play order goes to its end.
    record.play = get_play_count();
    play_order_.push_back(index);
}

int Bookmarks::add(std::int32_t position, const std::u16string& name) {
    int const index = insert(position, name, false);
    if (records_[static_cast<std::size_t>(index)].play != -1) return index;
    // An unplayed new bookmark joins the play order right after the first played record whose span
    // starts before the position and reaches it, or after a played last record. Otherwise it stays
    // unplayed.
    for (int place = 0; place < get_play_count(); ++place) {
        int const owner = get_played_index(place);
        if (owner == index) continue;
        std::int64_t const start = records_[static_cast<std::size_t>(owner)].position;
        bool const last = owner + 1 == size();
        if (position > start && (last || position <= start + get_played_length(place, 0))) {
            play_order_.insert(play_order_.begin() + place + 1, index);
            records_[static_cast<std::size_t>(index)].play = place;
            return index;
        }
    }
    return index;
}

void Bookmarks::splice(std::int32_t position, std::int32_t length, const std::vector<Bookmark>& other) {
    // upper_bound places the other list after every record at that exact position.
    auto const after = std::upper_bound(records_.begin(), records_.end(), position,
                                        [](std::int32_t p, const Bookmark& record) { return p < record.position; });
    int const at = static_cast<int>(after - records_.begin());
    int const count = static_cast<int>(other.size());
    records_.insert(after, other.begin(), other.end());
    for (int i = 0; i < size(); ++i) {
        Bookmark& record = records_[static_cast<std::size_t>(i)];
        if (i < at) continue;
        // Inserted records are offset by position, and the records after them by length. Example:
        // splicing records at 0 and 50 at position 1000 with length 200 puts them at 1000 and
        // 1050, and moves a later record at 1200 to 1400.
        record.position = clamp_to_int(std::int64_t{record.position} + (i < at + count ? position : length));
    }
    // Only the indices that were already in the play order are shifted; the inserted records are
    // not yet in it.
    shift_play_order(at, count);
    // Played records of the other list join the play order after this list's, in their own
    // order; a played record outside the play order would be lost when the list is saved.
    std::vector<int> joined;
    for (int i = at; i < at + count; ++i)
        if (records_[static_cast<std::size_t>(i)].play != -1) joined.push_back(i);
    std::stable_sort(joined.begin(), joined.end(), [this](int a, int b) {
        return records_[static_cast<std::size_t>(a)].play < records_[static_cast<std::size_t>(b)].play;
    });
    for (int index : joined) {
        records_[static_cast<std::size_t>(index)].play = get_play_count();
        play_order_.push_back(index);
    }
}

void Bookmarks::shift_play_order(int from_index, int by) {
    // Indices at or after from_index move by `by`, and earlier ones stay.
    for (int& index : play_order_)
        if (index >= from_index) index += by;
}
