// The log's text size.
#include "ui/textsize.h"

#include "platform/pm/pmwin.h"
#include "profile/profileextras.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// Must stay in ascending order for the binary searches below, with TEXT_SIZE_MIN first and
// TEXT_SIZE_MAX last.
constexpr long SIZES[] = { 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36 };
constexpr PCSZ DEFAULT_FACE = "System Monospaced";

} // namespace

std::string ResizedFont(const std::string& strFont, int iSteps)
{
    const size_t iDot = strFont.find('.');
    char* pEnd = nullptr;
    const long lPoints = iDot == std::string::npos ? 0 : std::strtol(strFont.c_str(), &pEnd, 10);
    // The number has to reach right up to the dot. For ".Courier" strtol reads nothing and stops
    // at the start, which is also the dot, hence the test for iDot > 0.
    const bool fSized = iDot != std::string::npos && iDot > 0 && pEnd == strFont.c_str() + iDot;
    const std::string face = fSized ? strFont.substr(iDot + 1) : std::string(DEFAULT_FACE);
    const long lNow = fSized ? std::clamp(lPoints, TEXT_SIZE_MIN, TEXT_SIZE_MAX) : TEXT_SIZE_NORMAL;

    long lNew = TEXT_SIZE_NORMAL;
    if (iSteps > 0) {
        // The first size above the present one: 12 gives 14, and so does 13. At 36 there is none.
        const long* p = std::upper_bound(std::begin(SIZES), std::end(SIZES), lNow);
        lNew = p == std::end(SIZES) ? TEXT_SIZE_MAX : *p;
    } else if (iSteps < 0) {
        // The first size not below the present one, so the one before it is smaller: 13 finds 14
        // and gives 12.
        const long* p = std::lower_bound(std::begin(SIZES), std::end(SIZES), lNow);
        lNew = p == std::begin(SIZES) ? TEXT_SIZE_MIN : *(p - 1);
    }
    return std::to_string(lNew) + "." + face;
}

void ChangeTextSize(PAPPDATA pAppData, int iSteps)
{
    const std::string strNow = pAppData->pszFont ? pAppData->pszFont : "";
    const std::string strNew = ResizedFont(strNow, iSteps);
    // Also true at either end of the sizes, where a further step gives the same string.
    if (strNew == strNow)
        return;
    FreeString(pAppData->pszFont);
    pAppData->pszFont = CopyString(strNew.c_str());
    WinSetPresParam(pAppData->hwndClient, PP_FONTNAMESIZE, ULONG(strNew.size() + 1),
        const_cast<PSZ>(strNew.c_str()));
    SaveProfileString(pAppData, KEY_FONT, pAppData->pszFont);
}
