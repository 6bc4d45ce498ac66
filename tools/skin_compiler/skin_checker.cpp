/*
 * Checks a parsed skin source before it is compiled and records each problem in Diagnostics
 * instead of stopping at the first one. check_skin_source builds a short-lived SourceChecker whose
 * check() runs the passes in a fixed order: header lengths, duplicate pictures and fonts, picture
 * files and sizes, duplicate forms and kinds, the properties of every node, then form variants.
 * The picture pass fills sizes_ so that it is indexed like source.pictures, and check_picture
 * reads that vector, so it must run before any node is checked. The checker also changes the
 * source: a picture property given without outer corners gets the whole picture's corners.
 */
#include "tools/skin_compiler/skin_checker.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "skin/file/skin_format.h"
#include "tools/skin_compiler/picture_file.h"
#include "tools/skin_compiler/utf.h"

namespace skin_compiler {
namespace {

using skinner::format::RecordType;

// Used by every message that names a picture, font, form, control or property.
std::string in_quotes(const std::u16string& text) {
    return "\"" + utf16_to_utf8(text) + "\"";
}

class SourceChecker {
public:
    SourceChecker(SkinSource& source, const std::filesystem::path& folder, Diagnostics& diagnostics)
        : source_(source), folder_(folder), diagnostics_(diagnostics) {}

    // Kinds are checked after all forms, and their picture properties are completed and checked in
    // the same way.
    void check() {
        check_header();
        check_unique_entries(source_.pictures, "picture");
        check_unique_entries(source_.fonts, "font");
        find_picture_sizes();
        check_unique_nodes(source_.forms, "form");
        check_unique_nodes(source_.kinds, "kind");
        for (Node& form : source_.forms) {
            check_node(form);
            // Control names only have to be unique within their own form, so two forms may each
            // have a control with the same name.
            check_unique_nodes(form.controls, "control of form " + in_quotes(form.name));
            for (Node& control : form.controls) check_node(control);
            // Automatic controls are only checked for an empty name or kind; repeated automatic
            // controls are not reported.
            for (AutoControl const& control : form.auto_controls) {
                if (control.name.empty() || control.kind.empty()) {
                    diagnostics_.error(control.line, "automatic control needs a name and a kind");
                }
            }
        }
        for (Node& kind : source_.kinds) check_node(kind);
        check_variants();
    }

private:
    void check_header() {
        std::size_t const longest = skinner::format::header_text_units - 1;
        if (source_.compatibility_name.size() > longest) diagnostics_.error(1, "compatibility name longer than 31 characters");
        if (source_.device_letters.size() > longest) diagnostics_.error(1, "device letters longer than 31 characters");
        if (source_.screens.size() > skinner::format::screen_entry_count) diagnostics_.error(1, "more than 32 screen sizes");
    }

    // Each repeat after the first is reported at its own line. For example, three pictures named
    // "a" give two errors.
    void check_unique_entries(const std::vector<NamedEntry>& entries, const std::string& what) {
        std::set<std::u16string> seen;
        for (NamedEntry const& entry : entries) {
            if (!seen.insert(entry.text).second) diagnostics_.error(entry.line, "duplicate " + what + " " + in_quotes(entry.text));
        }
    }

    // A nameless node also counts as a repeat of an earlier nameless one. For example, two forms
    // without names give two "without a name" errors and one duplicate error.
    void check_unique_nodes(const std::vector<Node>& nodes, const std::string& what) {
        std::set<std::u16string> seen;
        for (Node const& node : nodes) {
            if (node.name.empty()) diagnostics_.error(node.line, what + " without a name");
            if (!seen.insert(node.name).second) diagnostics_.error(node.line, "duplicate " + what + " " + in_quotes(node.name));
        }
    }

    // Exactly one entry is pushed per picture, in list order, even when it is empty. This keeps a
    // property's picture index valid in sizes_. The header is not read when no file was found.
    void find_picture_sizes() {
        for (NamedEntry const& picture : source_.pictures) {
            std::optional<std::filesystem::path> file = find_picture_file(folder_, utf16_to_utf8(picture.text));
            std::optional<skinner::Size> size = file ? read_picture_size(*file) : std::nullopt;
            if (!file) {
                diagnostics_.error(picture.line, "missing picture " + in_quotes(picture.text) + ": no .gif, .bmp, .png or .jpg "
                                                 "of that name in " + folder_.string());
            } else if (!size) {
                diagnostics_.error(picture.line, "picture " + file->string() + " is not a GIF, BMP, PNG or JPEG file");
            }
            sizes_.push_back(size);
        }
    }

    // Repeats are keyed by type and name together, so an integer "x" and a point "x" in the same
    // node are both accepted.
    void check_node(Node& node) {
        std::set<std::pair<int, std::u16string>> seen;
        for (Property& property : node.properties) {
            if (!seen.insert({static_cast<int>(property.type), property.name}).second) {
                diagnostics_.error(property.line, "duplicate property " + in_quotes(property.name) + " in " + in_quotes(node.name));
            }
            if (property.type == RecordType::picture) check_picture(property);
        }
    }

    void check_picture(Property& property) {
        PictureValue& picture = property.picture;
        // An index outside the list, or a picture without a readable size, gets no corner checks.
        // A missing or unreadable file was already reported by find_picture_sizes.
        if (picture.picture < 0 || static_cast<std::size_t>(picture.picture) >= sizes_.size()) return;
        std::optional<skinner::Size> size = sizes_[picture.picture];
        if (!size) return;
        // Without outer corners, the part becomes the whole picture with the inner corners equal
        // to the outer ones. For example, a 40 x 20 picture gives {0, 0, 0, 0, 40, 20, 40, 20}.
        // Any inner corners the source gave are overwritten.
        if (!picture.has_outer) {
            auto& c = picture.corners;
            c = {0, 0, 0, 0, size->width, size->height, size->width, size->height};
            if (picture.has_inner) diagnostics_.error(property.line, "inner corners need outer corners");
        }
        auto const& c = picture.corners;
        // Even indexes are x values and odd indexes are y values, and each axis must not decrease.
        // For example, outer 0..40 with inner 5..35 passes, while an inner left of 45 against an
        // inner right of 35 fails.
        bool ordered = c[0] <= c[2] && c[2] <= c[4] && c[4] <= c[6] && c[1] <= c[3] && c[3] <= c[5] && c[5] <= c[7];
        if (!ordered) {
            diagnostics_.error(property.line, "picture " + in_quotes(property.name) +
                                                  ": corners must run outer left/top <= inner left/top <= inner "
                                                  "right/bottom <= outer right/bottom");
        }
        // Only the outer right and bottom are compared with the size. When the corners are
        // ordered, every other corner is no larger than these two. This check runs even when the
        // order check failed, so one property can get both errors.
        if (c[6] > size->width || c[7] > size->height) {
            diagnostics_.error(property.line, "picture " + in_quotes(property.name) + " reaches outside its picture " +
                                                  in_quotes(source_.pictures[picture.picture].text) + " of " +
                                                  std::to_string(size->width) + " x " + std::to_string(size->height));
        }
    }

    // A form that names variant-of must begin with a strictly shorter name that belongs to an
    // existing form. For example, "MainWide" may be a variant of "Main", but a variant-of "Mai"
    // fails unless a form "Mai" exists. An unmarked form gets one warning for each other form name
    // that strictly begins it.
    void check_variants() {
        std::set<std::u16string> names;
        for (Node const& form : source_.forms) names.insert(form.name);
        for (Node const& form : source_.forms) {
            if (!form.variant_of.empty()) {
                bool prefix = form.variant_of.size() < form.name.size() && form.name.starts_with(form.variant_of);
                if (!prefix || !names.count(form.variant_of)) {
                    diagnostics_.error(form.line, "form " + in_quotes(form.name) + " cannot be a variant of " +
                                                      in_quotes(form.variant_of) + ": no such form begins its name");
                }
                // A marked variant skips the prefix warnings entirely, even against shorter
                // prefixes other than the one it names.
                continue;
            }
            for (std::u16string const& other : names) {
                if (other.size() < form.name.size() && form.name.starts_with(other)) {
                    diagnostics_.warning(form.line, "form " + in_quotes(other) + " is a prefix of form " + in_quotes(form.name) +
                                                        ": a request for " + in_quotes(other) + " also chooses among " +
                                                        in_quotes(form.name) + "; mark it variant-of=" + in_quotes(other) +
                                                        " if it is a size variant, else rename one");
                }
            }
        }
    }

    SkinSource& source_;
    std::filesystem::path folder_;
    Diagnostics& diagnostics_;
    // One entry per source picture, in order; empty when the file was missing or its header could
    // not be read.
    std::vector<std::optional<skinner::Size>> sizes_;
};

}  // namespace

// The source is taken by non-const reference because picture corners may be filled in during the
// check.
void check_skin_source(SkinSource& source, const std::filesystem::path& picture_folder, Diagnostics& diagnostics) {
    SourceChecker(source, picture_folder, diagnostics).check();
}

}  // namespace skin_compiler
