// Test support: the files of a folder a test made.

#include "support/folder_files.h"

#include <dirent.h>  // opendir, readdir
#include <unistd.h>  // unlink, rmdir

#include <fstream>  // ifstream
#include <sstream>  // stringstream

// The entries of a folder by name.
std::set<std::string> files_in(const std::string &folder)
{
    std::set<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// A whole file as bytes.
std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A flat folder and its files gone.
void remove_folder(const std::string &folder)
{
    for (const std::string &name : files_in(folder))
        unlink((folder + "/").append(name).c_str());
    rmdir(folder.c_str());
}
