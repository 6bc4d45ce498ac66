/*
 * Picks the reader for a playlist file. The M3U reader goes first, on the path itself. Only when
 * it neither loads nor refuses is the file read as XML: the file size is checked, the document is
 * loaded once and its items are counted, then the ASX, MultiTracker and OfflineRadio readers take
 * turns on it and the first that loads wins. Every route ends with a check of the entry count.
 */
#include "app/playlist/open.h"

#include <utility>

#include "app/playlist/list_asx.h"
#include "app/playlist/list_m3u.h"
#include "app/playlist/list_multi_tracker.h"
#include "app/playlist/list_offline_radio.h"
#include "foundation/file_info.h"
#include "foundation/xml_node.h"

namespace playlist {
namespace {

// The three XML formats read one load of the document.
template <class Format>
std::unique_ptr<List> try_format(const os::XmlNode& document) {
    // Each reader builds from the shared document, so the file is parsed only once; a reader that
    // does not recognise the document reports not loaded, and the next one is tried.
    auto list = std::make_unique<Format>(document);
    if (!list->is_loaded()) return nullptr;
    return list;
}

// The items of the XML formats ("ENTRY" below "ASX", "LogEvent" below "Log"), counted before
// any is read: a list of too many costs no entries.
std::size_t count_items(const os::XmlNode& document) {
    std::size_t count = 0;
    for (auto const& [root_name, item_name] : {std::pair{u"ASX", u"ENTRY"}, std::pair{u"Log", u"LogEvent"}}) {
        os::XmlNode const root = document.find_child(root_name);
        // Only direct children of each root that carry the exact item name are counted: an "ASX"
        // root with five "ENTRY" children gives 5.
        for (int i = 0; i < root.get_child_count(); ++i) count += root.get_child(i).get_name() == item_name ? 1 : 0;
    }
    return count;
}

std::unique_ptr<List> open_xml(const std::u16string& path, liba::FileRefusal& refusal) {
    if (os::FileInfo(path).get_full_size() > List::max_file_bytes) {
        refusal = liba::FileRefusal::too_large;
        return nullptr;
    }
    os::XmlNode const document = os::XmlNode::load_document(path, refusal);
    if (!document.is_valid()) return nullptr;
    if (count_items(document) > List::max_entries) {
        refusal = liba::FileRefusal::too_large;
        return nullptr;
    }
    for (auto const reader : {&try_format<ListASX>, &try_format<ListMultiTracker>, &try_format<ListOfflineRadio>}) {
        if (auto list = reader(document)) return list;
    }
    refusal = liba::FileRefusal::not_understood;
    return nullptr;
}

}  // namespace

std::unique_ptr<List> open(const std::u16string& path) {
    liba::FileRefusal ignored;
    return open(path, ignored);
}

std::unique_ptr<List> open(const std::u16string& path, liba::FileRefusal& refusal) {
    // Cleared first, so it stays none unless a step below sets it.
    refusal = liba::FileRefusal::none;
    os::FileInfo const file(path);
    if (!file.exists() || file.is_directory()) {
        refusal = liba::FileRefusal::unreadable;
        return nullptr;
    }
    auto m3u = std::make_unique<ListM3U>(path);
    refusal = m3u->get_refusal();
    if (refusal != liba::FileRefusal::none) return nullptr;  // an M3U list refused is not read again as XML
    std::unique_ptr<List> list = m3u->is_loaded() ? std::unique_ptr<List>(std::move(m3u)) : open_xml(path, refusal);
    // The count is checked again on the built list, which also covers M3U lists, since they never
    // pass through count_items.
    if (list && list->get_entries().size() > List::max_entries) {
        refusal = liba::FileRefusal::too_large;
        return nullptr;
    }
    return list;
}

}  // namespace playlist
