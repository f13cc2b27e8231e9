// A fresh directory under /tmp for one test, removed with everything in it afterwards, and
// whole-file reads and writes for the files tests put there.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "pelmar");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The file's bytes, or an empty string when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// A device that takes every write and is no serial port, as /dev/null is, under a node in dir:
// the program opens a device exclusively, and tests side by side must not meet on one node.
// /dev/null itself where no node can be made there.
std::string NullDevice(const std::filesystem::path& dir);

} // namespace testsupport
