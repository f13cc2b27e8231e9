// The settings dialog keeps nothing once it has gone: opened and cancelled 50 times, the heap in
// use stays about where it was after the first few openings (both figures are printed).
#include "platform/pm/pmwin.h"
#include "support/settings_fixture.h"

#include <QApplication>
#include <QWidget>

#include <fstream>
#include <iostream>
#include <malloc.h>
#include <string>

using namespace testsupport;

namespace {

// The process's anonymous memory, in KiB.
long AnonymousKiB()
{
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string key; in >> key;) {
        long kib = 0;
        if (key == "Anonymous:" && in >> kib)
            return kib;
        std::getline(in, key);
    }
    return -1;
}

long HeapInUse()
{
    return long(mallinfo2().uordblks);
}

class SettingsMemory : public SettingsFixture {
protected:
    void OpenAndCancel()
    {
        Run([](HWND) { PressEsc(); });
        PumpFor(std::chrono::milliseconds(5));
    }
};

TEST_F(SettingsMemory, OpeningAndCancellingItKeepsNothing)
{
    for (int i = 0; i < 5; ++i)
        OpenAndCancel();
    malloc_trim(0);
    const long heapBefore = HeapInUse();
    const long anonBefore = AnonymousKiB();
    const auto widgetsBefore = QApplication::allWidgets().size();
    constexpr int OPENINGS = 50;
    for (int i = 0; i < OPENINGS; ++i)
        OpenAndCancel();
    malloc_trim(0);
    const long heapGrowth = HeapInUse() - heapBefore;
    const long anonGrowth = AnonymousKiB() - anonBefore;
    std::cout << "over " << OPENINGS << " openings: heap in use " << heapGrowth / 1024 << " KiB ("
              << heapGrowth / OPENINGS << " bytes each), anonymous memory " << anonGrowth
              << " KiB, widgets " << QApplication::allWidgets().size() << " (were " << widgetsBefore
              << ")\n";
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore) << "widgets stayed";
    // The style's pixmap cache kept some 80 KB an opening (160-220 KB of anonymous memory);
    // 4 KB each is a bound that only a leak of that kind misses.
    EXPECT_LT(heapGrowth, long(OPENINGS) * 4096) << "the heap grew with each opening";
}

} // namespace
