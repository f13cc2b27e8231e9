#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

} // namespace testsupport
