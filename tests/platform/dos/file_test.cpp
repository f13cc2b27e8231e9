// Files beside the device: appending at the end, writing out, renaming over a file, deleting,
// an open file whose folder is removed, and a full disk.
#include "platform/dos/dosdevice.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

// Creates the file or opens it with its contents kept. Returns 0 on failure, which is why callers
// check for a nonzero handle before going on.
HFILE OpenForWriting(const std::string& path)
{
    HFILE hf = 0;
    ULONG ulAction = 0;
    const APIRET rc = DosOpen(path.c_str(), &hf, &ulAction, 0, FILE_NORMAL,
        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
    return rc == NO_ERROR ? hf : 0;
}

// Passes on the error number alone; the count of bytes written is dropped.
APIRET Write(HFILE hf, const std::string& text)
{
    ULONG cb = 0;
    return DosWrite(hf, text.data(), ULONG(text.size()), &cb);
}

TEST(Files, AppendAtTheEndWriteOutRenameAndDelete)
{
    const TempDir tmp("pelmar-files");
    const std::string path = (tmp.path() / "a.log").string();
    WriteFile(path, "before\n");
    const HFILE hf = OpenForWriting(path);
    ASSERT_NE(hf, 0u);
    ULONG ulEnd = 0;
    EXPECT_EQ(DosSetFilePtr(hf, 0, FILE_END, &ulEnd), NO_ERROR);
    // "before\n" is 7 bytes long, so the end lies at offset 7.
    EXPECT_EQ(ulEnd, 7u);
    // 100 back from 7 would be -93. The refusal must leave the pointer at 7, or the text written
    // next would not land at the end.
    EXPECT_EQ(DosSetFilePtr(hf, -100, FILE_CURRENT, nullptr), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(Write(hf, "after\n"), NO_ERROR);
    EXPECT_EQ(DosResetBuffer(hf), NO_ERROR);
    DosClose(hf);
    EXPECT_EQ(ReadFile(path), "before\nafter\n");

    const std::string other = (tmp.path() / "b.log").string();
    WriteFile(other, "old");
    // The target exists and holds "old"; the move replaces it.
    EXPECT_EQ(DosMove(path.c_str(), other.c_str()), NO_ERROR);
    EXPECT_EQ(ReadFile(other), "before\nafter\n");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(DosMove(path.c_str(), other.c_str()), ERROR_FILE_NOT_FOUND);
    fs::create_directory(tmp.path() / "dir");
    EXPECT_EQ(DosMove(other.c_str(), (tmp.path() / "dir").c_str()), ERROR_ACCESS_DENIED)
        << "a folder of that name is not replaced";
    EXPECT_EQ(DosDelete(other.c_str()), NO_ERROR);
    EXPECT_EQ(DosDelete(other.c_str()), ERROR_FILE_NOT_FOUND);
}

TEST(Files, AnOpenFileKnowsWhenItsFolderIsGone)
{
    const TempDir tmp("pelmar-files");
    fs::create_directory(tmp.path() / "sub");
    const HFILE hf = OpenForWriting((tmp.path() / "sub" / "rec.log").string());
    ASSERT_NE(hf, 0u);
    // Starts as TRUE so that a FALSE afterwards shows the call stored its answer.
    BOOL fGone = TRUE;
    EXPECT_EQ(DosQueryFileGone(hf, &fGone), NO_ERROR);
    EXPECT_FALSE(fGone);
    // Unix removes the name of an open file but keeps its data until the last descriptor is
    // closed, so hf stays usable and the write below succeeds.
    fs::remove_all(tmp.path() / "sub");
    EXPECT_EQ(DosQueryFileGone(hf, &fGone), NO_ERROR);
    EXPECT_TRUE(fGone);
    EXPECT_EQ(Write(hf, "into nowhere"), NO_ERROR) << "the system takes it all the same";
    DosClose(hf);
    EXPECT_EQ(DosQueryFileGone(hf, &fGone), ERROR_INVALID_HANDLE);
}

TEST(Files, DevicesHaveNoFilePointerAndAFullDiskSaysSo)
{
    // Linux fails each write to /dev/full with "no space left", which gives a full disk without
    // filling one.
    const HFILE hf = OpenForWriting("/dev/full");
    ASSERT_NE(hf, 0u);
    EXPECT_EQ(DosSetFilePtr(hf, 0, FILE_END, nullptr), ERROR_SEEK_ON_DEVICE);
    EXPECT_EQ(Write(hf, "x"), ERROR_DISK_FULL);
    BOOL fGone = TRUE;
    // The query must succeed on a device too and answer FALSE, so callers need not tell devices
    // from files first.
    EXPECT_EQ(DosQueryFileGone(hf, &fGone), NO_ERROR);
    EXPECT_FALSE(fGone) << "a device has no name to lose";
    DosClose(hf);
}

} // namespace
