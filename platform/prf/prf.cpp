/*
 * Serves profile settings from memory: opening a profile reads and parses its whole file, queries
 * and writes then work on the parsed text, and closing writes the file back if something changed.
 * A handle is the key into one process-wide map of open profiles, which a mutex guards. Writes go
 * through a single helper that marks the profile as changed. Until the close, changes exist in
 * memory alone, so a profile left open at exit does not save them.
 */
#include "platform/prf/prf.h"

#include "platform/prf/internal/prffile.h"
#include "platform/prf/internal/prftext.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct OpenProfile {
    std::string strName;
    mode_t mode = 0;
    prf::ProfileText text;
    // Set when an edit really altered the text; the close leaves the file untouched without it.
    bool fChanged = false;
};

// Handles are never reused while the process runs, so a stale HINI finds nothing.
std::mutex g_mutex;
std::map<HINI, std::unique_ptr<OpenProfile>> g_profiles;
// Incremented before use, so the first handle is 1 and 0 stays free to mean failure.
HINI g_hiniLast = 0;

// The caller holds g_mutex and uses the result only under that lock, since a close on another
// thread may destroy the profile afterwards.
OpenProfile* Find(HINI hini)
{
    const auto it = g_profiles.find(hini);
    return it == g_profiles.end() ? nullptr : it->second.get();
}

bool ValidNames(PCSZ pszApp, PCSZ pszKey)
{
    return pszApp != nullptr && pszKey != nullptr;
}

// The stored value, or nullptr; g_mutex is held.
const prf::Value* FindValue(HINI hini, PCSZ pszApp, PCSZ pszKey)
{
    OpenProfile* pProfile = Find(hini);
    return pProfile != nullptr && ValidNames(pszApp, pszKey)
        ? prf::FindProfileValue(pProfile->text, pszApp, pszKey)
        : nullptr;
}

// A string's stored bytes include its terminating NUL.
ULONG StoredSize(const prf::Value& value)
{
    return ULONG(value.bytes.size() + (value.fString ? 1 : 0));
}

// A null pValue deletes the key. TRUE means the handle and names were good, even if the text
// stayed the same.
BOOL Store(HINI hini, PCSZ pszApp, PCSZ pszKey, const prf::Value* pValue)
{
    std::lock_guard lock(g_mutex);
    OpenProfile* pProfile = Find(hini);
    if (pProfile == nullptr || !ValidNames(pszApp, pszKey))
        return FALSE;
    if (prf::SetProfileValue(pProfile->text, pszApp, pszKey, pValue))
        pProfile->fChanged = true;
    return TRUE;
}

} // namespace

HINI PrfOpenProfile(HAB, PCSZ pszFileName)
{
    if (pszFileName == nullptr || *pszFileName == '\0')
        return 0;
    auto pProfile = std::make_unique<OpenProfile>();
    pProfile->strName = pszFileName;
    std::string strText;
    // Reading and parsing happen before the lock is taken, so a slow disk does not hold up users
    // of other profiles.
    if (prf::ReadOrCreateFile(pProfile->strName, strText, pProfile->mode) != 0)
        return 0;
    pProfile->text = prf::ParseProfileText(strText);

    std::lock_guard lock(g_mutex);
    const HINI hini = ++g_hiniLast;
    g_profiles.emplace(hini, std::move(pProfile));
    return hini;
}

BOOL PrfCloseProfile(HINI hini)
{
    // Declared outside the block so that the profile outlives the lock: once out of the map it
    // belongs to this thread alone, and the file is written without holding g_mutex.
    std::unique_ptr<OpenProfile> pProfile;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_profiles.find(hini);
        if (it == g_profiles.end())
            return FALSE;
        pProfile = std::move(it->second);
        g_profiles.erase(it);
    }
    if (!pProfile->fChanged)
        return TRUE;
    const std::string strText = prf::FormatProfileText(pProfile->text);
    return prf::ReplaceFile(pProfile->strName, strText, pProfile->mode) == 0 ? TRUE : FALSE;
}

ULONG PrfQueryProfileString(
    HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax)
{
    if (pBuffer == nullptr || cchBufferMax == 0)
        return 0;
    std::string strValue = pszDefault != nullptr ? pszDefault : "";
    {
        std::lock_guard lock(g_mutex);
        OpenProfile* pProfile = Find(hini);
        if (pProfile == nullptr || !ValidNames(pszApp, pszKey)) {
            *static_cast<char*>(pBuffer) = '\0';
            return 0;
        }
        // The bytes 41 42 00 43 read as "AB".
        if (const prf::Value* pValue = prf::FindProfileValue(pProfile->text, pszApp, pszKey))
            strValue = pValue->bytes.substr(0, pValue->bytes.find('\0')); // a block read as text
    }
    // With room for 4, "hello" is cut to "hel" plus the NUL and 4 is returned. An empty result
    // returns 1.
    const size_t cch = std::min<size_t>(strValue.size(), cchBufferMax - 1);
    std::memcpy(pBuffer, strValue.data(), cch);
    static_cast<char*>(pBuffer)[cch] = '\0';
    return ULONG(cch + 1);
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulDataLength)
{
    if (pulDataLength == nullptr)
        return FALSE;
    std::lock_guard lock(g_mutex);
    const prf::Value* pValue = FindValue(hini, pszApp, pszKey);
    *pulDataLength = pValue != nullptr ? StoredSize(*pValue) : 0;
    return pValue != nullptr ? TRUE : FALSE;
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength)
{
    if (pulBufferLength == nullptr)
        return FALSE;
    std::lock_guard lock(g_mutex);
    const prf::Value* pValue = FindValue(hini, pszApp, pszKey);
    if (pValue == nullptr || pValue->fString) {
        *pulBufferLength = 0;
        return FALSE;
    }
    // The capacity is saved before the length is overwritten. A 10-byte block and a 4-byte buffer
    // give FALSE with the length set to 10, so the caller can retry.
    const ULONG cbBuffer = *pulBufferLength;
    *pulBufferLength = StoredSize(*pValue);
    if (pBuffer == nullptr)
        return TRUE; // the caller asked for the size only
    if (*pulBufferLength > cbBuffer)
        return FALSE;
    std::memcpy(pBuffer, pValue->bytes.data(), pValue->bytes.size());
    return TRUE;
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData)
{
    if (pszData == nullptr)
        return Store(hini, pszApp, pszKey, nullptr);
    const prf::Value value { true, pszData };
    return Store(hini, pszApp, pszKey, &value);
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cbData)
{
    if (pData == nullptr)
        return Store(hini, pszApp, pszKey, nullptr);
    // A length of 0 with a non-null pointer stores an empty block instead of deleting the key.
    const prf::Value value { false, std::string(static_cast<const char*>(pData), cbData) };
    return Store(hini, pszApp, pszKey, &value);
}
