/*
 * Makes the program the shell opener of five sound and playlist extensions under
 * HKEY_CLASSES_ROOT, and gives them back. update_file_associations walks file_types in step with
 * its five flags and hands each row to apply_file_association. That function reads the current
 * opener with read_file_association, takes the type with write_file_association, and on giving
 * back either rewrites the remembered opener or calls remove_file_association. The remembered
 * command and icon live in the settings' play record and are reached through the member pointers
 * in each row.
 */
#include "app/associations.h"

#include "app/settings.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "platform/registry.h"

namespace {

// Prefix for the paths handed to os::read_registry_string and os::write_registry_string;
// delete_key opens from the HKEY_CLASSES_ROOT handle instead, so its paths must not carry it.
const std::u16string classes_root = u"HKEY_CLASSES_ROOT\\";

// For class "mp3sound" this gives HKEY_CLASSES_ROOT\mp3sound\Shell\Open\Command, whose default
// value (empty value name) holds the command line.
std::u16string open_command_key(const std::u16string& class_name) {
    return classes_root + class_name + u"\\Shell\\Open\\Command";
}

std::u16string icon_key(const std::u16string& class_name) { return classes_root + class_name + u"\\DefaultIcon"; }

// The extension's key is its dot-prefixed name, e.g. HKEY_CLASSES_ROOT\.wav; its default value
// names the class, and false means no class could be read.
bool read_class(const std::u16string& extension, std::u16string& class_name) {
    return os::read_registry_string(classes_root + u"." + extension, u"", class_name);
}

// A key that is already gone counts as deleted, so giving a type back a second time still
// succeeds.
bool delete_key(const std::u16string& subkey) {
    LONG const result = RegDeleteKeyW(HKEY_CLASSES_ROOT, subkey.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// One associated extension: the class registered when it has none, the description written on the
// class key, and the settings fields that keep the earlier opener.
struct FileType {
    const char16_t* extension;
    const char16_t* class_name;
    const char16_t* description;
    std::u16string PlaySettings::*command;
    std::u16string PlaySettings::*icon;
};

// Row i pairs with flag i of update_file_associations, so the rows must keep the order wav, mp3,
// m3u, ogg, wma.
const FileType file_types[] = {
    {u"wav", u"wavfile", u"Voice Recording", &PlaySettings::associate_wav_cmd, &PlaySettings::associate_wav_icon},
    {u"mp3", u"mp3sound", u"MP3 sound", &PlaySettings::associate_mp3_cmd, &PlaySettings::associate_mp3_icon},
    {u"m3u", u"m3ulists", u"M3U lists", &PlaySettings::associate_m3u_cmd, &PlaySettings::associate_m3u_icon},
    {u"ogg", u"oggfiles", u"Ogg Vorbis sound", &PlaySettings::associate_ogg_cmd, &PlaySettings::associate_ogg_icon},
    {u"wma", u"wmafiles", u"Windows Media Audio file", &PlaySettings::associate_wma_cmd,
     &PlaySettings::associate_wma_icon},
};

}  // namespace

// The macro must start the text to be expanded, so the opening quote comes after.
std::u16string get_program_open_command() { return u"\"" + os::expand_path_macros(u"%app_full_name%\" %1"); }

std::u16string get_program_icon() { return os::expand_path_macros(u"%app_full_name%,-0"); }

// The icon read's result is ignored, so a class without DefaultIcon still yields true.
bool read_file_association(const std::u16string& extension, std::u16string& command, std::u16string& icon) {
    std::u16string class_name;
    if (!read_class(extension, class_name)) return false;
    if (!os::read_registry_string(open_command_key(class_name), u"", command)) return false;
    os::read_registry_string(icon_key(class_name), u"", icon);
    return true;
}

// A class the extension already names is reused and written into; class_name is registered only
// when the extension has none.
bool write_file_association(const std::u16string& extension, const std::u16string& class_name,
                            const std::u16string& description, const std::u16string& command,
                            const std::u16string& icon) {
    std::u16string used_class;
    if (!read_class(extension, used_class)) {
        used_class = class_name;
        os::write_registry_string(classes_root + u"." + extension, u"", used_class);
    }
    if (!os::write_registry_string(classes_root + used_class, u"", description)) return false;
    // The command's macros are expanded here; the icon is written as given.
    if (!os::write_registry_string(open_command_key(used_class), u"", os::expand_path_macros(command))) return false;
    return os::write_registry_string(icon_key(used_class), u"", icon);
}

// Removes only while the stored command equals ours, so an opener set since then by someone else
// is left alone.
bool remove_file_association(const std::u16string& extension, const std::u16string& command) {
    std::u16string class_name;
    std::u16string current;
    if (!read_class(extension, class_name) || !os::read_registry_string(open_command_key(class_name), u"", current) ||
        current != os::expand_path_macros(command)) {
        return true;  // not ours (any more): nothing to remove
    }
    // && skips the icon when the command key cannot be deleted; the extension key and the class
    // key itself stay.
    return delete_key(class_name + u"\\Shell\\Open\\Command") && delete_key(class_name + u"\\DefaultIcon");
}

void apply_file_association(bool associate, const std::u16string& extension, const std::u16string& class_name,
                            const std::u16string& description, const std::u16string& command,
                            const std::u16string& icon, std::u16string& remembered_command,
                            std::u16string& remembered_icon) {
    if (associate) {
        std::u16string current_command;
        std::u16string current_icon;
        bool const read = read_file_association(extension, current_command, current_icon);
        // Matching command and icon mean nothing needs writing.
        if (read && current_command == command && current_icon == icon) {
            // Already the program's (say, the record that said so was lost): the tick stays.
            if (remembered_command.empty()) remembered_command = command;
            return;
        }
        write_file_association(extension, class_name, description, command, icon);
        if (!read) {
            current_command.clear();
            current_icon.clear();
        }
        // The opener found before writing is what giving back restores, e.g. "other.exe %1" is
        // written back under the class when the tick is cleared.
        remembered_command = current_command;
        remembered_icon = current_icon;
        // With no earlier opener the program's own command is remembered, which giving back reads
        // as "remove ours" rather than "restore".
        if (remembered_command.empty()) remembered_command = command;
        return;
    }
    // Nothing remembered: the type was never taken, so the registry is left unchanged.
    if (remembered_command.empty()) return;
    // Our own command stands for "no opener before us": there is nothing to give back.
    bool const given_back = remembered_command == command
                                ? remove_file_association(extension, command)
                                : write_file_association(extension, class_name, description, remembered_command,
                                                         remembered_icon);
    // On failure the remembered values stay, so the type still counts as the program's and a later
    // call tries again.
    if (!given_back) return;
    remembered_command.clear();
    remembered_icon.clear();
}

void update_file_associations(Settings& settings, bool wav, bool mp3, bool m3u, bool ogg, bool wma) {
    // Built once and shared by all five types.
    std::u16string const command = get_program_open_command();
    std::u16string const icon = get_program_icon();
    bool const flags[] = {wav, mp3, m3u, ogg, wma};
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        FileType const& type = file_types[i];
        apply_file_association(flags[i], type.extension, type.class_name, type.description, command, icon,
                               settings.play.*type.command, settings.play.*type.icon);
    }
}
