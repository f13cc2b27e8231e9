// The log when memory runs out: an allocation made to fail on purpose leaves the old store in
// force, reports once, and leaks nothing (the address sanitizer build checks the last part).
#include "log_fixture.h"

#include "seams/pmtest.h"

#include <atomic>
#include <cstdlib>
#include <new>

using namespace logtest;

namespace {

// Allocations still to pass before one fails; negative: none fails.
std::atomic<long> cAllocationsBeforeFailure { -1 };

} // namespace

namespace {

void* Allocate(std::size_t cb)
{
    if (cAllocationsBeforeFailure.load() >= 0 && cAllocationsBeforeFailure.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(cb ? cb : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// Both forms are replaced: the sanitizer runtimes supply their own array form otherwise.
void* operator new(std::size_t cb)
{
    return Allocate(cb);
}

void* operator new[](std::size_t cb)
{
    return Allocate(cb);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class LogNoMemory : public LogFixture, public ::testing::WithParamInterface<long> {
protected:
    void SetUp() override
    {
        LogFixture::SetUp(200, 80);
        PmSetMessageBoxHook([this](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
            messages.emplace_back(pszText);
            return MBID_OK;
        });
    }

    std::vector<std::string> messages;
};

// The allocation that fails: 0 is the array, 1 ... the lines, then the rows' time stamps.
TEST_P(LogNoMemory, ResizeKeepsTheOldStore)
{
    Prepare("kept\rtext");
    const std::vector<PSZ> buffersBefore = LineBuffers();
    cAllocationsBeforeFailure = GetParam();
    ResizeLog(app.get(), 300, 120);
    cAllocationsBeforeFailure = -1;

    EXPECT_EQ(messages,
        std::vector<std::string> { "Not enough memory for a log of 300 lines of 120 characters" });
    EXPECT_EQ(LineBuffers(), buffersBefore);
    EXPECT_EQ(Lines(), 200u);
    EXPECT_EQ(Width(), 80u);
    EXPECT_TRUE(log.only(UM_RESIZED).empty());
    EXPECT_EQ(Row(app.get(), 0), "kept");
    EXPECT_EQ(QueryCursor(), (Cursor { 1, 4 }));
    ExpectStoreSound();
}

TEST_P(LogNoMemory, CreateFallsBackToTheSmallestStore)
{
    ReleaseLogStore(app.get());
    app->PresentationParameters.ulLines = 300;
    app->PresentationParameters.ulWidth = 120;
    cAllocationsBeforeFailure = GetParam();
    CreateLogStore(app.get());
    cAllocationsBeforeFailure = -1;

    EXPECT_EQ(messages,
        std::vector<std::string> { "Not enough memory for a log of 300 lines of 120 characters" });
    EXPECT_EQ(Lines(), 100u);
    EXPECT_EQ(Width(), 30u);
    ExpectStoreSound();
    Append(app.get(), std::string(100, 'x'));
    ExpectStoreSound();
}

INSTANTIATE_TEST_SUITE_P(
    FailingAllocation, LogNoMemory, ::testing::Values(0L, 1L, 150L, 300L, 301L));

} // namespace
