/*
 * Wraps reference-counted platform XML nodes in value handles and layers typed attribute reads and
 * writes on them. Copy construction and copy assignment add a reference and the destructor
 * releases one, while moves hand the pointer over and leave the source null, so each handle
 * accounts for exactly one reference. The node accessors pass the held pointer straight to the
 * matching platform call. The liba helpers convert text, int and bool on top of get_attribute and
 * set_attribute, and leave the out value untouched when reading or parsing fails.
 */
#include "foundation/xml_node.h"

#include <utility>

#include "foundation/file_info.h"
#include "foundation/paths.h"
#include "foundation/small_helpers.h"
#include "foundation/text_parse.h"
#include "platform/xml_dom.h"

namespace os {

XmlNode::XmlNode(const XmlNode& other) : node_(other.node_) { platform::xml_add_ref(node_); }

XmlNode::XmlNode(XmlNode&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}

// Adds the new reference before releasing the old one, so assigning a handle to itself cannot drop
// the node's last reference before it is taken again.
XmlNode& XmlNode::operator=(const XmlNode& other) {
    platform::xml_add_ref(other.node_);
    platform::xml_release(node_);
    node_ = other.node_;
    return *this;
}

// The self check keeps a handle from releasing the pointer it is about to take back from itself.
XmlNode& XmlNode::operator=(XmlNode&& other) noexcept {
    if (this != &other) {
        platform::xml_release(node_);
        node_ = std::exchange(other.node_, nullptr);
    }
    return *this;
}

XmlNode::~XmlNode() { platform::xml_release(node_); }

XmlNode XmlNode::create_document() { return XmlNode(platform::xml_create_document()); }

const std::uint32_t XmlNode::max_document_bytes = platform::xml_max_document_bytes;

XmlNode XmlNode::load_document(const std::u16string& path) {
    return XmlNode(platform::xml_load_document(expanded_path(path)));
}

// Checks the file before parsing it. A missing path or a directory gives unreadable, and a file
// larger than max_document_bytes gives too_large without being read. Only then is the file parsed,
// and a null result is reported as not_understood.
XmlNode XmlNode::load_document(const std::u16string& path, liba::FileRefusal& refusal) {
    FileInfo const file(path);
    if (!file.exists() || file.is_directory()) {
        refusal = liba::FileRefusal::unreadable;
        return XmlNode();
    }
    if (file.get_full_size() > max_document_bytes) {
        refusal = liba::FileRefusal::too_large;
        return XmlNode();
    }
    XmlNode document = load_document(path);
    refusal = document.is_valid() ? liba::FileRefusal::none : liba::FileRefusal::not_understood;
    return document;
}

bool XmlNode::save_document(const std::u16string& path) const {
    return platform::xml_save_document(node_, expanded_path(path));
}

std::u16string XmlNode::get_name() const { return platform::xml_node_name(node_); }

int XmlNode::get_child_count() const { return static_cast<int>(platform::xml_child_count(node_)); }

XmlNode XmlNode::get_child(int index) const {
    // A negative index would wrap to a huge size_t in the cast, so it becomes the null node here
    // instead.
    if (index < 0) return XmlNode();
    return XmlNode(platform::xml_child(node_, static_cast<std::size_t>(index)));
}

XmlNode XmlNode::find_child(const std::u16string& name) const {
    return XmlNode(platform::xml_find_child(node_, name));
}

XmlNode XmlNode::append_element(const std::u16string& name) const {
    return XmlNode(platform::xml_append_element(node_, name));
}

bool XmlNode::get_attribute(const std::u16string& name, std::u16string& value) const {
    return platform::xml_get_attribute(node_, name, value);
}

bool XmlNode::set_attribute(const std::u16string& name, const std::u16string& value) const {
    return platform::xml_set_attribute(node_, name, value);
}

bool XmlNode::get_text(std::u16string& text) const { return platform::xml_get_text(node_, text); }

bool XmlNode::set_text(const std::u16string& text) const { return platform::xml_set_text(node_, text); }

}  // namespace os

namespace liba {

bool read_attribute_text(const os::XmlNode& node, const std::u16string& name, std::u16string& text) {
    return node.get_attribute(name, text);
}

bool read_attribute_int(const os::XmlNode& node, const std::u16string& name, int& value) {
    std::u16string text;
    // The && skips parsing when the attribute is absent, and wstring_to_int writes value only when
    // parsing succeeds.
    return node.get_attribute(name, text) && wstring_to_int(text, value);
}

bool read_attribute_bool(const os::XmlNode& node, const std::u16string& name, bool& value) {
    std::u16string text;
    return node.get_attribute(name, text) && wstring_to_bool(text, value);
}

bool write_attribute_text(const os::XmlNode& node, const std::u16string& name, const std::u16string& text) {
    return node.set_attribute(name, text);
}

bool write_attribute_int(const os::XmlNode& node, const std::u16string& name, int value) {
    return node.set_attribute(name, int_to_wstring(value));
}

bool write_attribute_bool(const os::XmlNode& node, const std::u16string& name, bool value) {
    // Writes the first spelling that wstring_to_bool accepts, so a written value always reads
    // back.
    return node.set_attribute(name, value ? u"true" : u"false");
}

// Parses into a local so that a failed parse leaves the caller's value unchanged.
bool wstring_to_int(const std::u16string& text, int& value) {
    int parsed = 0;
    if (!parse_int(parsed, text.data(), text.data() + text.size())) return false;
    value = parsed;
    return true;
}

bool wstring_to_bool(const std::u16string& text, bool& value) {
    // Each row holds a true text and its false text, and the text must equal one of them exactly,
    // so "tRUE" or " true" is refused. For example, "False" matches the second row's false entry
    // and sets value to false.
    static constexpr const char16_t* pairs[][2] = {
        {u"true", u"false"}, {u"True", u"False"}, {u"TRUE", u"FALSE"}, {u"1", u"0"}};
    for (auto const& pair : pairs) {
        if (text == pair[0] || text == pair[1]) {
            value = text == pair[0];
            return true;
        }
    }
    return false;
}

}  // namespace liba
