/*
 * Lists a folder's files and sub-folders whose types have a registered icon, one row per entry
 * with its name, date and size, and keeps a current row and a selection across sorts. set_folder
 * clears the rows and walks the folder through FolderWalk, which calls add_file or add_folder for
 * each entry while walked_entry_ points at what the walk found, so make_row reuses that
 * information instead of reading the entry again; then it sorts. Sorting keeps folders and
 * playlists first and carries selection flags with the rows. Paths are matched by normalized
 * comparison through names_path, and paint_item draws each cell from texts stored in the row.
 */
#include "screens/control_list_files.h"

#include <algorithm>
#include <optional>

#include "app/text_utils.h"
#include "foundation/file_info.h"
#include "foundation/finder.h"
#include "foundation/paths.h"
#include "skin/gfx/canvas.h"

namespace screens {
namespace {

// "dd.mm.yy", made in place: a listing makes one for each of its rows.
std::u16string date_text(const os::DateTime& time) {
    // A year of 0 gives an empty date text.
    if (time.get_year() == 0) return {};
    // Filled with dots so only the digit places need writing: 0 and 1, 3 and 4, 6 and 7.
    std::u16string text(8, u'.');
    auto const put_two_digits = [&text](std::size_t at, int value) {
        // Keeps the last two digits and folds negatives into 0 to 99: 2024 gives 24, -3 gives 97.
        value = (value % 100 + 100) % 100;
        text[at] = static_cast<char16_t>(u'0' + value / 10);
        text[at + 1] = static_cast<char16_t>(u'0' + value % 10);
    };
    put_two_digits(0, time.get_day());
    put_two_digits(3, time.get_month());
    put_two_digits(6, time.get_year());
    return text;
}

// -1: a first, 1: b first, 0: alike. Folders first, then playlists, in every order.
int kind_order(const ControlListFiles::Row& a, const ControlListFiles::Row& b) {
    // Only a difference of kind decides here; equal kinds leave the decision to the order's own
    // comparison.
    if (a.is_folder != b.is_folder) return a.is_folder ? -1 : 1;
    if (a.is_playlist != b.is_playlist) return a.is_playlist ? -1 : 1;
    return 0;
}

// A row with its name lower-cased once for a sort, which compares each row many times.
struct SortKey {
    ControlListFiles::Row* row;
    std::u16string folded_name;
};

bool before(int order, const SortKey& a, const SortKey& b) {
    const ControlListFiles::Row& first = *a.row;
    const ControlListFiles::Row& second = *b.row;
    // Kind decides first in every order, descending ones too, so folders and playlists stay at the
    // top.
    if (int const kind = kind_order(first, second)) return kind < 0;
    switch (order) {
    case SORT_NAME: return a.folded_name < b.folded_name;
    case SORT_NAME_DESCENDING: return b.folded_name < a.folded_name;
    case SORT_DATE:
    case SORT_DATE_DESCENDING: {
        // Equal dates or sizes fall back to the ascending name even in a descending order, so ties
        // always come out the same way.
        if (first.creation_time == second.creation_time) return a.folded_name < b.folded_name;
        return order == SORT_DATE ? first.creation_time < second.creation_time
                                  : second.creation_time < first.creation_time;
    }
    case SORT_SIZE:
    case SORT_SIZE_DESCENDING:
        if (first.size == second.size) return a.folded_name < b.folded_name;
        return order == SORT_SIZE ? first.size < second.size : second.size < first.size;
    // Any order not listed compares only by kind: within a kind the stable sort keeps the order
    // the rows were read in.
    default: return false;
    }
}

}  // namespace

// Whether the row's path names the path whose normalized form is given, as os::paths_equal
// tells. Normalizing keeps the length but for a final separator, so only a path of about the
// same length (or one with a macro) is normalized: a long list is searched without making a
// lower-case copy of each row's path.
bool ControlListFiles::names_path(const std::u16string& row_path, const std::u16string& normalized) {
    // For a 10-character normalized path only rows of 10 or 11 characters, or rows starting with a
    // percent sign, are normalized and compared; all others are rejected on length alone.
    bool const may_match = row_path.starts_with(u'%') || row_path.size() == normalized.size() ||
                           row_path.size() == normalized.size() + 1;
    return may_match && os::normalize_path(row_path) == normalized;
}

ControlListFiles::ControlListFiles(skinner::Container* container, const std::u16string& name, int lookup_mode)
    : ControlGrid(container, name, lookup_mode),
      editor_(skinner::create_edit_of_kind(*this, get_panel_container(), u"EditInListKind")) {
    // The in-place edit field starts hidden and shows only while a name is typed.
    editor_->set_visible(false);
    load_skin_properties();
    update_rect();
}

// Any in-place edit is ended while the editor it uses still exists.
ControlListFiles::~ControlListFiles() { end_inplace_edit(false); }

void ControlListFiles::append_new_row(const std::u16string& type) {
    Row row;
    row.type = type;
    // The kind comes from the type alone, with no file read: folder_type marks a folder, "m3u" a
    // playlist; size and date stay empty.
    row.is_folder = type == folder_type;
    row.is_playlist = type == u"m3u";
    rows_.push_back(std::move(row));
}

void ControlListFiles::load_properties() {
    ControlGrid::load_properties();
    load_skin_properties();
}

void ControlListFiles::load_skin_properties() {
    if (get_lookup_mode() == skinner::LOOKUP_NONE) return;
    current_font_ = get_font_property(u"ItemCurrent", current_font_);
    icon_width_ = get_scaled_integer_property(u"IconWidth", icon_width_);
    date_width_ = get_scaled_integer_property(u"DateWidth", date_width_);
    name_width_ = get_scaled_integer_property(u"NameWidth", name_width_);
    size_width_ = get_scaled_integer_property(u"SizeWidth", date_width_);
    indent_width_ = get_scaled_integer_property(u"IndentWidth", indent_width_);
    // Registered types are re-added so every icon is read again from the new skin; the type names
    // survive, the old pictures do not, and add_type_icon would skip types still present, hence
    // the clear first.
    std::vector<std::u16string> names;
    for (const auto& [type, picture] : types_) names.push_back(type);
    types_.clear();
    for (const std::u16string& type : names) add_type_icon(type);
}

// A name column that takes the room left is sized as if the scroll bar showed, so that the
// date and size columns stay under their headers whether it shows or not; the size column
// takes what the bar leaves.
int ControlListFiles::get_column_width(int column) {
    bool const name_takes_rest = name_width_ < 0;
    // Beside the four content columns, the remaining COLUMN_COUNT - 4 columns are indents of
    // indent_width_ each.
    int const others = icon_width_ + date_width_ + size_width_ + (COLUMN_COUNT - 4) * indent_width_;
    switch (column) {
    case COLUMN_ICON: return icon_width_;
    // With 240 pixels beside the bar and others of 30 + 60 + 50 + 2 * 5 = 150, the name gets 90,
    // and never below 0.
    case COLUMN_NAME: return name_takes_rest ? std::max(0, get_width_beside_vertical_bar() - others) : name_width_;
    case COLUMN_DATE: return date_width_;
    case COLUMN_SIZE: return name_takes_rest ? -1 : size_width_;
    default: return indent_width_;
    }
}

void ControlListFiles::add_type_icon(const std::u16string& type) {
    // A type already registered keeps its first picture; adding it again reads nothing.
    if (types_.count(type)) return;
    types_.emplace(type, get_picture_property(u"Icon" + type, skinner::PictureRef()));
}

// 1 when the type was registered, else 0.
int ControlListFiles::remove_type_icon(const std::u16string& type) { return static_cast<int>(types_.erase(type)); }

void ControlListFiles::clear_type_icons() { types_.clear(); }

void ControlListFiles::clear_rows() {
    // The selection is cleared before the rows go, and the grid is told of the removal with the
    // old count so its rows match rows_.
    clear_selection();
    int const count = get_row_count();
    rows_.clear();
    rows_removed_at(0, count);
}

// Fills the list from a folder walk, each row with what the walk found of its entry; never
// stops the walk.
class ControlListFiles::FolderWalk : public os::Finder {
public:
    explicit FolderWalk(ControlListFiles& list) : list_(list) {}
    bool on_file(const std::u16string& path) override {
        // The guard points walked_entry_ at the walk's entry only while add_file runs and resets
        // it on leaving, even by an exception.
        WalkedEntry const walked(list_, found_entry());
        list_.add_file(path);
        return true;
    }
    bool on_folder(const std::u16string& path) override {
        WalkedEntry const walked(list_, found_entry());
        list_.add_folder(path);
        return true;
    }

private:
    class WalkedEntry {
    public:
        WalkedEntry(ControlListFiles& list, const os::FileInfo* entry) : list_(list) { list_.walked_entry_ = entry; }
        ~WalkedEntry() { list_.walked_entry_ = nullptr; }
        WalkedEntry(const WalkedEntry&) = delete;
        WalkedEntry& operator=(const WalkedEntry&) = delete;

    private:
        ControlListFiles& list_;
    };

    ControlListFiles& list_;
};

void ControlListFiles::set_folder(const std::u16string& path) {
    clear_rows();
    // The current row is dropped with the rows, since its index would name another entry.
    current_row_ = -1;
    folder_ = path;
    FolderWalk walk(*this);
    os::find_files(walk, path, u"*", u"*", false);
    clear_selection();
    refresh();
    sort_rows();
}

ControlListFiles::Row ControlListFiles::make_row(const std::u16string& path, const std::u16string& type,
                                                 const playlist::Entry& entry, const os::FileInfo* known) const {
    Row row;
    row.type = type;
    row.file_name = os::get_file_name(path);
    row.entry = entry;
    // The walk's entry is used only when its path is this path; any other call reads the entry's
    // information itself.
    if (!known && walked_entry_ && walked_entry_->get_path() == path) known = walked_entry_;
    std::optional<os::FileInfo> looked_up;
    // The optional holds a looked-up FileInfo in this frame only when no known one was found.
    if (!known) known = &looked_up.emplace(path);
    const os::FileInfo& info = *known;
    row.is_folder = info.is_directory();
    // A folder is never a playlist, whatever its name's extension.
    row.is_playlist = !row.is_folder && os::to_lower(os::get_extension(path)) == u"m3u";
    row.size = static_cast<std::int64_t>(info.get_full_size());
    row.size_text = format_file_size(row.size);
    row.creation_time = info.get_creation_time();
    row.date_text = date_text(row.creation_time);
    return row;
}

void ControlListFiles::append_row(Row row) {
    rows_.push_back(std::move(row));
    // The grid is told of one row at the new last index.
    rows_inserted_at(get_row_count() - 1, 1);
}

void ControlListFiles::add_file(const std::u16string& path) {
    // The extension is lower-cased before the lookup, so only types registered in lower case
    // match; files of other types get no row.
    auto const found = types_.find(os::to_lower(os::get_extension(path)));
    if (found == types_.end()) return;
    playlist::Entry entry;
    entry.path = path;
    append_row(make_row(path, found->first, entry));
}

void ControlListFiles::add_folder(const std::u16string& path) {
    // Folders are listed only when folder_type has been registered like a file type.
    if (!is_type_registered(folder_type)) return;
    playlist::Entry entry;
    entry.path = path;
    append_row(make_row(path, folder_type, entry));
}

void ControlListFiles::set_sort(int order) {
    sort_ = order;
    sort_rows();
}

void ControlListFiles::sort_rows() {
    // An order outside the known range leaves the rows as they are; set_sort still stores it.
    if (sort_ < SORT_FOLDERS_FIRST || sort_ > SORT_SIZE_DESCENDING) return;
    // Selection is kept by index in the grid, so each row saves its flag before moving and gets it
    // back at its new index afterwards.
    for (int index = 0; index < get_row_count(); ++index)
        rows_[static_cast<std::size_t>(index)].saved_selection = is_row_selected(index);
    int const order = sort_;
    std::vector<SortKey> keys;
    keys.reserve(rows_.size());
    // Each key holds a pointer into rows_, which stays unchanged until every key has been used.
    for (Row& row : rows_) keys.push_back({&row, os::to_lower(row.file_name)});
    auto const in_order = [order](const SortKey& a, const SortKey& b) { return before(order, a, b); };
    // A folder read often comes in order already (files without sub-folders): no rows moved.
    if (!std::is_sorted(keys.begin(), keys.end(), in_order)) {
        // Rows are moved out through the sorted keys into a new vector, and rows_ is replaced only
        // after all moves, so no key's pointer goes stale mid-way.
        std::stable_sort(keys.begin(), keys.end(), in_order);
        std::vector<Row> sorted;
        sorted.reserve(rows_.size());
        for (const SortKey& key : keys) sorted.push_back(std::move(*key.row));
        rows_ = std::move(sorted);
    }
    for (int index = 0; index < get_row_count(); ++index)
        set_row_selected(index, rows_[static_cast<std::size_t>(index)].saved_selection);
    repaint();
}

void ControlListFiles::find_current_row(const std::u16string& path) {
    // -1 when no row names the path; the first matching row wins.
    current_row_ = -1;
    std::u16string const normalized = os::normalize_path(path);
    for (int index = 0; index < get_row_count(); ++index) {
        if (names_path(rows_[static_cast<std::size_t>(index)].entry.path, normalized)) {
            current_row_ = index;
            return;
        }
    }
}

void ControlListFiles::show_row_and_next(int row) {
    // The following row is brought into view first and the row itself last, so the row's own call
    // decides the final scroll.
    if (row + 1 < get_row_count()) ensure_row_visible(row + 1);
    ensure_row_visible(row);
}

void ControlListFiles::set_current_path(const std::u16string& path) {
    find_current_row(path);
    if (current_row_ >= 0) show_row_and_next(current_row_);
    repaint();
}

std::u16string ControlListFiles::get_current_path() const {
    // An index outside the rows gives an empty path.
    if (current_row_ < 0 || current_row_ >= static_cast<int>(rows_.size())) return {};
    return rows_[static_cast<std::size_t>(current_row_)].entry.path;
}

void ControlListFiles::select_path(const std::u16string& path) {
    clear_selection();
    // An empty path only clears the selection; otherwise just the first matching row is selected
    // and scrolled to.
    if (!path.empty()) {
        std::u16string const normalized = os::normalize_path(path);
        for (int index = 0; index < get_row_count(); ++index) {
            if (!names_path(rows_[static_cast<std::size_t>(index)].entry.path, normalized)) continue;
            set_row_selected(index, true);
            show_row_and_next(index);
            break;
        }
    }
    repaint();
}

int ControlListFiles::get_first_selected_index() const {
    const auto& selected = get_selected_rows();
    // -1 when nothing is selected.
    return selected.empty() ? -1 : *selected.begin();
}

const ControlListFiles::Row* ControlListFiles::get_first_selected_row() const {
    int const index = get_first_selected_index();
    return index < 0 || index >= static_cast<int>(rows_.size()) ? nullptr : &rows_[static_cast<std::size_t>(index)];
}

std::u16string ControlListFiles::get_single_selected_path() const {
    // Empty unless exactly one row is selected.
    if (get_selected_rows().size() != 1) return {};
    const Row* row = get_first_selected_row();
    return row ? row->entry.path : std::u16string();
}

std::vector<std::u16string> ControlListFiles::get_selected_paths() const {
    std::vector<std::u16string> paths;
    for (int index : get_selected_rows()) {
        // Paths are built from the folder and the file name, not from entry.path; indexes beyond
        // the rows are skipped.
        if (index < static_cast<int>(rows_.size()))
            paths.push_back(os::join_path(folder_, rows_[static_cast<std::size_t>(index)].file_name));
    }
    return paths;
}

void ControlListFiles::paint_item(int column, int row, skinner::Canvas& canvas, skinner::Point position,
                                  skinner::Size size, bool selected, bool highlighted) {
    if (row < 0 || row >= get_row_count()) return;
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    const skinner::StateLook& look = get_item_look(selected, highlighted);
    paint_row_look(look, column, canvas, position, size);
    // The current row uses the ItemCurrent font when the skin gives one; every other row uses the
    // state look's font.
    const skinner::FontRef& font = row == current_row_ && !current_font_.is_empty() ? current_font_ : look.font;
    POINT const at{position.x, position.y};
    POINT const extent{size.width, size.height};
    switch (column) {
    case COLUMN_ICON: {
        auto const icon = types_.find(shown.type);
        // A type without a registered icon shows only the row look in this column.
        if (icon == types_.end()) return;
        POINT const icon_size = icon->second.get_size();
        // The icon is centred in the cell at its own size.
        icon->second.draw(canvas, POINT{position.x + (size.width - icon_size.x) / 2, position.y + (size.height - icon_size.y) / 2},
                          icon_size);
        break;
    }
    case COLUMN_NAME:
        // The edit field lies over the name being typed.
        if (get_inplace_edit() != nullptr && get_inplace_cell() == skinner::Cell{column, row}) return;
        // Names are cut with an ellipsis to fit; dates and sizes are drawn as they are.
        font.draw_text_ellipsis(canvas, look.colour, shown.file_name, at, extent, 0, 1); break;
    case COLUMN_DATE: font.draw_text(canvas, look.colour, shown.date_text, at, extent, 0, 1); break;
    case COLUMN_SIZE: font.draw_text(canvas, look.colour, shown.size_text, at, extent, 0, 1); break;
    default: break;
    }
}

}  // namespace screens
