/*
 * Gives a test a folder of its own for files, links and subfolders, and deletes it with everything
 * in it when the object goes out of scope. The methods return full names as strings, which are of
 * use only while the object lives.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives no bytes, just as an empty one does.
inline Bytes ReadBytes(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

/// A folder that exists for one test.
class CTemporaryFolder
{
public:
    CTemporaryFolder()
    {
        // create_directory returns false if the folder exists, so another name is drawn and the
        // destructor never deletes a folder made by someone else.
        do
            path_ = std::filesystem::temp_directory_path() / ("velnor-" + std::to_string(std::random_device()()));
        while (!std::filesystem::create_directory(path_));
    }

    // A copy would delete the folder while the first object still uses it.
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;
    ~CTemporaryFolder() { std::filesystem::remove_all(path_); }

    std::string Name(const std::string& name) const { return (path_ / name).string(); }

    std::string Write(const std::string& name, const Bytes& content) const
    {
        // The stream is a temporary, closed at the end of this statement, so the content is
        // written before the name is returned.
        std::ofstream(Name(name), std::ios::binary) << std::string(content.begin(), content.end());
        return Name(name);
    }

    std::string MakeFolder(const std::string& name) const
    {
        std::filesystem::create_directory(Name(name));
        return Name(name);
    }

    /// A name that opens, but takes no bytes.
    std::string OnFullDisk(const std::string& name) const
    {
        std::filesystem::create_symlink("/dev/full", Name(name));
        return Name(name);
    }

private:
    std::filesystem::path path_;
};
