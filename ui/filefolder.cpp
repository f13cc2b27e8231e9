// The file dialogs' folder, kept as the chosen path's part before its last '/'.
#include "ui/filefolder.h"

#include "platform/pm/pmwin.h"

#include <cstring>
#include <string>

namespace {

std::string g_strFolder; // with its trailing '/', empty before the first choice

} // namespace

void ProposeFile(FILEDLG& fild, PCSZ pszName)
{
    std::string strPath = g_strFolder + pszName;
    if (strPath.size() >= sizeof fild.szFullFile)
        strPath = pszName;
    std::memcpy(fild.szFullFile, strPath.c_str(), strPath.size() + 1);
}

void RememberFolder(const FILEDLG& fild)
{
    if (fild.lReturn != DID_OK)
        return;
    const char* pszSlash = std::strrchr(fild.szFullFile, '/');
    if (pszSlash)
        g_strFolder.assign(fild.szFullFile, size_t(pszSlash - fild.szFullFile + 1));
}
