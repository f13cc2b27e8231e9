// The reader thread appends while the window thread resizes, clears, reads rows and handles the
// notices. Under ThreadSanitizer any race on the store fails it; under AddressSanitizer an append
// at a cursor that does not fit the new store writes out of bounds and fails it.
#include "log_fixture.h"

#include <atomic>
#include <random>
#include <thread>

using namespace logtest;

namespace {

class LogConcurrency : public LogFixture { };

TEST_F(LogConcurrency, ReaderAppendsWhileWindowThreadResizesClearsAndPaints)
{
    std::atomic<bool> fStop { false };
    std::atomic<ULONG> cBlocks { 0 };
    std::thread reader([&] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> anyByte(0, 255);
        std::uniform_int_distribution<size_t> blockSize(1, 400);
        std::string block;
        while (!fStop) {
            block.resize(blockSize(rng));
            for (auto& ch : block)
                ch = (rng() % 8 == 0) ? '\r' : char(anyByte(rng));
            AppendText(app.get(), block.data(), ULONG(block.size()));
            ++cBlocks;
            // Leaves the window thread room to keep up with the notices.
            std::this_thread::yield();
        }
    });

    // The view's handler reads rows while the reader appends to the new store.
    ULONG cResized = 0;
    onResized = [&] {
        ++cResized;
        Row(app.get(), Lines() - 1);
    };

    std::mt19937 rng(11);
    std::uniform_int_distribution<ULONG> lines(100, 700);
    std::uniform_int_distribution<ULONG> width(30, 200);
    char buffer[LOG_WIDTH_MAX + 1];
    for (int round = 0; round < 400; ++round) {
        switch (round % 4) {
        case 0:
            ResizeLog(app.get(), lines(rng), width(rng));
            break;
        case 1:
            ClearLog(hwndView);
            break;
        default:
            // What painting does: every row, from a column on.
            for (ULONG i = 0; i < Lines(); ++i)
                QueryLogText(app.get(), i, i % 7, buffer, sizeof buffer);
            break;
        }
        Append(app.get(), "echo");
        testsupport::PumpFor(std::chrono::milliseconds(1));
        log.clear();
    }
    fStop = true;
    reader.join();
    testsupport::PumpFor(std::chrono::milliseconds(10));

    EXPECT_EQ(cResized, 100u);
    EXPECT_GT(cBlocks, 0u);
    ExpectStoreSound();
}

} // namespace
