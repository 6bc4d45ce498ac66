// The files an uninstall removes are first set aside beside their places, each under its
// name with ".removing" added (".removing-2", ... where the user keeps an entry of that name):
// until the uninstall can no longer fail, it can put every one back. What is set aside is
// written first to the package's "set-aside.log", each file with its identity, so that the
// next install or uninstall after a crash takes back or removes exactly those files, and
// never an entry of the user's that bears such a name. Once the uninstall has removed the
// install log, the list also names the package's folders, which that next run removes when
// they are empty.
#pragma once

#include <string>
#include <vector>

namespace installer {

// Removes those of the folders that are empty, deepest (last made) first.
void remove_empty_folders(const std::vector<std::u16string>& folders);

class FilesSetAside {
public:
    explicit FilesSetAside(std::u16string package_name);

    // Settles what an interrupted uninstall left set aside: with the package still installed
    // a file goes back to its place where that is free, otherwise it is removed; with the
    // package gone its left folders are removed too when empty. False with the reason when
    // one stays (it stays listed for the next run).
    bool recover(bool installed, std::string& reason);

    // Sets aside every file of the list that is there (a folder at its place is not the
    // package's and stays; a link is set aside itself, not what it leads to). False with
    // the reason when one cannot be: then every file set aside is back.
    bool set_aside(const std::vector<std::u16string>& paths, std::string& reason);

    // Puts back every file set aside, or the one listed under that path.
    void put_back();
    void put_back(const std::u16string& path);

    // Removes the files set aside under those paths; false with the reason when one stays.
    bool remove(const std::vector<std::u16string>& paths, std::string& reason);

    // Lists the package's folders, for a crash after the install log is gone.
    bool keep_folders(const std::vector<std::u16string>& folders, std::string& reason);

    // Removes the list once nothing set aside is left in it.
    bool finish(std::string& reason);

private:
    struct Entry {
        std::u16string path;     // the listed device path
        std::string folder;      // host path of its folder
        std::string place_name;  // the file's host name there
        std::string aside_name;  // its name while set aside
        unsigned long long device = 0;
        unsigned long long inode = 0;
    };

    bool read_list(std::vector<Entry>& entries, std::vector<std::u16string>& folders, std::string& reason) const;
    bool write_list(std::string& reason) const;
    std::string list_host_path() const;
    std::u16string list_device_path() const;
    bool is_ours(const Entry& entry) const;
    // Back at its place when that is free and back is wanted, else removed; false when it stays.
    bool settle(const Entry& entry, bool back, std::string& reason) const;
    bool chosen(const std::string& folder, const std::string& name) const;

    std::u16string package_name_;
    std::vector<Entry> set_;
    std::vector<std::u16string> folders_;
};

}  // namespace installer
