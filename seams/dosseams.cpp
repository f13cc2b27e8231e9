// The device services' test seams, installed into their extension points: the request and read
// observers, failed requests, the drivers' answers, a stuck output queue and the lock directory.
#include "platform/dos/internal/devices/dosclaim.h"
#include "platform/dos/internal/devices/dosname.h"
#include "platform/dos/internal/dosextend.h"
#include "seams/dostest.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

// Keeps what a test has set and feeds it to the device services through the slots of
// dos::Extensions(), which a static initialiser fills, so that a program needs no call to install
// them. The DosTest functions write one shared Seam and the functions in the slots read it, both
// under its mutex; only the stuck output count lives outside, as an atomic. Observers are called
// with the mutex released. A field at its initial value of -1, 0 or NO_ERROR stands for no
// override.
struct Seam {
    std::mutex mutex;
    std::function<void(const DosIoctlRecord&)> ioctlObserver;
    std::function<void(HFILE, APIRET, ULONG)> readObserver;
    std::map<std::pair<ULONG, ULONG>, APIRET> failures;
    int reportedBuffering = -1;
    APIRET modemLineFailure = NO_ERROR;
    ULONG reportedMaxRate = 0;
    int reportedModemInput = -1;
    std::string strLockDir = "/run/lock";
};

// Never destroyed: a reader thread may still read while the process exits.
Seam& TheSeam()
{
    static Seam* pSeam = new Seam;
    return *pSeam;
}

// A single number that no other field depends on, so it needs no mutex: a flush on one thread may
// clear it while another reads it.
std::atomic<unsigned long> g_cbStuck { 0 };

// Answers in place of the driver when a failure is set for exactly this category and function.
// With false, *prc is left untouched.
bool IoctlStandIn(ULONG category, ULONG function, APIRET* prc)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    const auto it = seam.failures.find({ category, function });
    if (it == seam.failures.end())
        return false;
    *prc = it->second;
    return true;
}

// Each observer is copied before the call, so that it may replace itself.
void IoctlDone(HFILE hDevice, ULONG category, ULONG function, const BYTE* pbParams, ULONG cbParams,
    const BYTE* pbData, ULONG cbData, APIRET rc)
{
    // The inner block ends the lock before the call: the mutex is not recursive, so an observer
    // that calls a DosTest setter would otherwise deadlock. An observer replaced on another thread
    // may therefore still run once more from its copy.
    std::function<void(const DosIoctlRecord&)> observer;
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        observer = seam.ioctlObserver;
    }
    // The packets are copied into the record, so a test may keep it after the caller's buffers are
    // gone. A null packet is fine as long as its length is 0.
    if (observer)
        observer({ hDevice, category, function, std::vector<BYTE>(pbParams, pbParams + cbParams),
            std::vector<BYTE>(pbData, pbData + cbData), rc, std::chrono::steady_clock::now() });
}

void ReadDone(HFILE hFile, APIRET rc, ULONG cbRead)
{
    std::function<void(HFILE, APIRET, ULONG)> observer;
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        observer = seam.readObserver;
    }
    if (observer)
        observer(hFile, rc, cbRead);
}

// With the field as a template argument, each instantiation is a plain function without state that
// fits a slot. It returns a copy made under the lock, which matters for the directory string.
template <class T, T Seam::*member> T Answer()
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    return seam.*member;
}

const bool g_installed = [] {
    dos::Extension& ext = dos::Extensions();
    ext.ioctlStandIn = IoctlStandIn;
    ext.ioctlDone = IoctlDone;
    ext.readDone = ReadDone;
    ext.reportedBuffering = Answer<int, &Seam::reportedBuffering>;
    ext.modemLineFailure = Answer<APIRET, &Seam::modemLineFailure>;
    ext.reportedMaxRate = Answer<ULONG, &Seam::reportedMaxRate>;
    ext.reportedModemInput = Answer<int, &Seam::reportedModemInput>;
    ext.stuckOutput = [] { return g_cbStuck.load(); };
    // A flush drops the whole count at once: after DosTestSetStuckOutput(100), stuckOutput gives
    // 100 until the flush and 0 from then on.
    ext.outputFlushed = [] { g_cbStuck = 0; };
    ext.lockDirectory = Answer<std::string, &Seam::strLockDir>;
    return true;
}();

// T is deduced from both arguments, so the value must have exactly the field's type.
template <class T> void Set(T Seam::*member, T value)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    seam.*member = std::move(value);
}

} // namespace

std::string DosTestDevicePath(PCSZ pszName)
{
    return dosname::DevicePath(pszName);
}

void DosTestSetIoctlObserver(std::function<void(const DosIoctlRecord&)> observer)
{
    Set(&Seam::ioctlObserver, std::move(observer));
}

void DosTestSetReadObserver(std::function<void(HFILE hFile, APIRET rc, ULONG cbRead)> observer)
{
    Set(&Seam::readObserver, std::move(observer));
}

void DosTestFailIoctl(ULONG category, ULONG function, APIRET rc)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    // A 0 erases the entry instead of being stored, because IoctlStandIn takes any entry found as
    // the answer and would report success without a request. Setting 5 and then 0 for one pair
    // makes it return true with 5, then false.
    if (rc)
        seam.failures[{ category, function }] = rc;
    else
        seam.failures.erase({ category, function });
}

void DosTestFailModemLines(APIRET rc)
{
    Set(&Seam::modemLineFailure, rc);
}

void DosTestSetReportedBuffering(int bits)
{
    Set(&Seam::reportedBuffering, bits);
}

void DosTestSetLockDirectory(const std::string& strDir)
{
    Set(&Seam::strLockDir, strDir);
}

std::string DosTestLockFileName(PCSZ pszName)
{
    // The lock name is built from the device's path, not from the bare name, so the name is
    // resolved first.
    return dosclaim::LockFileName(dosname::DevicePath(pszName));
}

void DosTestSetStuckOutput(ULONG cb)
{
    g_cbStuck = cb;
}

ULONG DosTestStuckOutput()
{
    return ULONG(g_cbStuck.load());
}

void DosTestSetReportedMaxRate(ULONG ulRate)
{
    Set(&Seam::reportedMaxRate, ulRate);
}

void DosTestSetModemInput(int bits)
{
    Set(&Seam::reportedModemInput, bits);
}

void DosTestReset()
{
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        seam.ioctlObserver = nullptr;
        seam.readObserver = nullptr;
        seam.failures.clear();
        seam.reportedBuffering = -1;
        seam.modemLineFailure = NO_ERROR;
        seam.reportedMaxRate = 0;
        seam.reportedModemInput = -1;
    }
    g_cbStuck = 0;
}
