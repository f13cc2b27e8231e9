// The file dialogs' folder, kept as the chosen path's part before its last '/'.
#include "ui/filefolder.h"

#include "platform/pm/pmwin.h"

#include <cstring>
#include <string>

namespace {

std::string g_strFolder; // with its trailing '/', empty before the first choice

} // namespace

bool ChooseFile(HWND hwndOwner, FILEDLG& fild, PCSZ pszName)
{
    std::string strPath = g_strFolder + pszName;
    if (strPath.size() >= sizeof fild.szFullFile)
        strPath = pszName;
    std::memcpy(fild.szFullFile, strPath.c_str(), strPath.size() + 1);
    if (!WinFileDlg(HWND_DESKTOP, hwndOwner, &fild) || fild.lReturn != DID_OK)
        return false;
    if (const char* pszSlash = std::strrchr(fild.szFullFile, '/'))
        g_strFolder.assign(fild.szFullFile, size_t(pszSlash - fild.szFullFile + 1));
    return true;
}
