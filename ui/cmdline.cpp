// The command line's text, and typing a line into it through the view's procedure.
#include "ui/cmdline.h"

#include "platform/pm/pmwin.h"

namespace {

CommandBuffer g_szCommand {};

} // namespace

PCSZ CommandLine()
{
    return g_szCommand;
}

CommandBuffer& WritableCommandLine()
{
    return g_szCommand;
}

void ClearCommandLine()
{
    g_szCommand[0] = '\0';
}

void TypeCommandLine(PAPPDATA pAppData, PCSZ pszLine)
{
    WinSendMsg(pAppData->hwndClient, UM_TYPELINE, MPFROMP(pszLine), 0);
}
