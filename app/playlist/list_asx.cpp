/*
 * Reads and writes ASX playlists through os::XmlNode. The constructors find the ASX root and turn
 * each ENTRY child into an Entry with read_entry, and save builds a new document with one ENTRY
 * per entry through write_entry. Reading keeps the path, the TITLE text as the "title" attribute,
 * and the name and value of the PARAM that find_child returns. Writing puts back only the path,
 * the title and the artist, so any other attribute is lost on a save.
 */
#include "app/playlist/list_asx.h"

#include <algorithm>

#include "app/playlist/xml_values.h"
#include "foundation/xml_node.h"

namespace playlist {
namespace {

bool read_entry(const os::XmlNode& element, Entry& entry) {
    // An ENTRY without REF HREF returns false here, and the constructor then drops it.
    if (!element.find_child(u"REF").get_attribute(u"HREF", entry.path)) return false;
    std::u16string title;
    if (read_text_element(element, u"TITLE", title)) entry.attributes[u"title"] = title;
    os::XmlNode const parameter = element.find_child(u"PARAM");
    std::u16string name;
    std::u16string value;
    if (parameter.get_attribute(u"name", name) && parameter.get_attribute(u"value", value)) {
        entry.attributes[name] = value;
    }
    return true;
}

void write_entry(const os::XmlNode& element, const Entry& entry) {
    element.append_element(u"REF").set_attribute(u"HREF", entry.path);
    if (auto const title = entry.attributes.find(u"title"); title != entry.attributes.end()) {
        append_text_element(element, u"TITLE", title->second);
    }
    if (auto const artist = entry.attributes.find(u"artist"); artist != entry.attributes.end()) {
        os::XmlNode const parameter = element.append_element(u"PARAM");
        parameter.set_attribute(u"name", u"artist");
        parameter.set_attribute(u"value", artist->second);
    }
}

}  // namespace

ListASX::ListASX(const std::u16string& path) : ListASX(os::XmlNode::load_document(path)) {}

ListASX::ListASX(const os::XmlNode& document) : List(u"asx") {
    os::XmlNode const root = document.find_child(u"ASX");
    if (!root.is_valid()) return;
    loaded_ = true;
    // The loop can push while size is max_entries, so it holds at most max_entries + 1 entries;
    // the reserve matches that bound, so a huge file cannot make it reserve more.
    get_entries().reserve(std::min(static_cast<std::size_t>(root.get_child_count()), max_entries + 1));
    for (int i = 0; i < root.get_child_count() && get_entries().size() <= max_entries; ++i) {
        os::XmlNode const child = root.get_child(i);
        Entry entry;
        if (child.get_name() == u"ENTRY" && read_entry(child, entry)) get_entries().push_back(std::move(entry));
    }
}

bool ListASX::save(const std::u16string& path) {
    os::XmlNode const document = os::XmlNode::create_document();
    os::XmlNode const root = document.append_element(u"ASX");
    root.set_attribute(u"version", u"3.0");
    for (auto const& entry : get_entries()) write_entry(root.append_element(u"ENTRY"), entry);
    return document.save_document(path);
}

}  // namespace playlist
