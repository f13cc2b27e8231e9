/*
 * Makes and removes temporary directories, and reads, writes and creates the files and device
 * nodes tests put in them.
 */
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>

namespace testsupport {

TempDir::TempDir(const std::string& prefix)
{
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    else
        m_path = name;
}

TempDir::~TempDir()
{
    // The error_code overload reports a failed removal without throwing out of the destructor.
    // m_path is empty if mkdtemp failed, and then nothing is removed.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string NullDevice(const std::filesystem::path& dir)
{
    const std::string node = (dir / "null").string();
    // Major 1, minor 3 is Linux's null device. mknod needs privileges, so an ordinary user gets
    // the shared node.
    if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        return node;
    return "/dev/null";
}

} // namespace testsupport
