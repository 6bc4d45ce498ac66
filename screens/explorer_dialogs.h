// The dialogs that the file explorer opens on its selected rows: sending a file, converting
// WAV to MP3, a file's bookmarks, ID3 tag and properties, the files and folders added to a
// playlist; and the questions and error messages of the explorer's work.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skinner {
class Form;
class Properties;
}  // namespace skinner

namespace screens {

class PanelFileExplorer;

class ExplorerDialogs {
public:
    // Sends one file away (beam over infrared, attach to a mail).
    using FileSender = std::function<void(const std::u16string& path)>;
    // Converts a WAV file into the MP3 file of the target path; false when it could not
    // start (no room for the new file). Failures later on are the converter's to report.
    using Converter = std::function<bool(const std::u16string& source, const std::u16string& target)>;

    explicit ExplorerDialogs(PanelFileExplorer& panel);

    void set_beam(FileSender beam) { beam_ = std::move(beam); }
    void set_mail(FileSender mail) { mail_ = std::move(mail); }
    void set_converter(Converter converter) { converter_ = std::move(converter); }
    // Mail is offered only on a device that has the mail program.
    static bool can_mail();

    void beam() { send(beam_); }
    void mail() { send(mail_); }
    void wav_to_mp3();
    void show_bookmarks();
    void edit_id3_tags();
    void show_properties();
    void add_files();
    void add_folder();

    // Asks the question of the key's text on the form; the answer the user gave.
    int ask(const std::u16string& form, const std::u16string& key);
    // Shows the key's error, naming the source.
    void report(const std::u16string& key, const std::u16string& source);

private:
    skinner::Form* owner() const;
    skinner::Properties* skin() const;
    void send(const FileSender& sender);
    bool convert(const std::u16string& source, const std::u16string& target);
    // Puts a whole conversion, with its bookmarks, in the place of the file it replaces.
    void replace_with_conversion(const std::u16string& converted, const std::u16string& target);
    void add_to_playlist(const std::vector<std::u16string>& paths);

    PanelFileExplorer& panel_;
    FileSender beam_;
    FileSender mail_;
    Converter converter_;
};

}  // namespace screens
