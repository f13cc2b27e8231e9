// The command lines' write: a line cut off by a stalled write must not form one command with the
// next, so what went of it is erased before anything else goes out.
#include "serial/lineout.h"

#include "platform/dos/dosdevice.h"
#include "platform/dos/doserror.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr CHAR BS = 0x08;
constexpr CHAR CR = 0x0D;
// A command line with its line end is at most 128 bytes; the erase is never longer than one.
constexpr size_t CB_LINE_MAX = 128;

// The characters of a cut line that the station holds: BS bytes still owed to it.
ULONG g_cbErase = 0;

} // namespace

APIRET WriteCommandLine(PAPPDATA pAppData, PCCH pch, ULONG cb, PULONG pcbSent)
{
    std::array<CHAR, 2 * CB_LINE_MAX> ach {};
    const ULONG cbLine = std::min<ULONG>(cb, CB_LINE_MAX);
    const ULONG cbErase = std::min<ULONG>(g_cbErase, CB_LINE_MAX);
    std::fill_n(ach.begin(), cbErase, BS);
    std::memcpy(ach.data() + cbErase, pch, cbLine);
    const ULONG cbAll = cbErase + cbLine;

    ULONG cbWritten = 0;
    APIRET rc = DosWrite(pAppData->hCom, ach.data(), cbAll, &cbWritten);
    cbWritten = std::min(cbWritten, cbAll);
    if (rc == NO_ERROR && cbWritten != cbAll)
        rc = ERROR_WRITE_FAULT;

    *pcbSent = cbWritten > cbErase ? cbWritten - cbErase : 0;
    if (cbWritten <= cbErase) {
        // Not even the erase went out whole: the rest of it is still owed, the line never began.
        g_cbErase = cbErase - cbWritten;
        return rc;
    }
    // Once its CR is out the station has taken the line as a command: nothing is left to erase.
    const auto* pchCr = static_cast<const CHAR*>(std::memchr(pch, CR, cbLine));
    const ULONG cchLine = pchCr ? ULONG(pchCr - pch) : cbLine;
    g_cbErase = *pcbSent <= cchLine ? *pcbSent : 0;
    return rc;
}

void ForgetPartLine()
{
    g_cbErase = 0;
}
