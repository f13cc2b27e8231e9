#include "support/program_run.h"

#include "app/pelmar.h"
#include "platform/pm/pmtest.h"
#include "platform/pm/pmwin.h"

namespace testsupport {

int ProgramRun::run(const std::string& program, std::vector<std::string> args)
{
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    fReachedLoop = false;
    PmSetMessageBoxHook([this](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
        const HWND hwndFrame = PmQueryMainFrame();
        boxes.push_back({ pszText, hwndFrame != 0 && WinIsWindowVisible(hwndFrame) != FALSE });
        return MBID_OK;
    });
    PmSetIdleHook([this] {
        if (fReachedLoop)
            return;
        fReachedLoop = true;
        const HWND hwndFrame = PmQueryMainFrame();
        if (atLoop)
            atLoop(hwndFrame);
        WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
    });
    const int rc = RunPelmar(int(args.size()), argv.data());
    PmSetMessageBoxHook({});
    PmSetIdleHook({});
    return rc;
}

std::vector<std::string> ProgramRun::texts() const
{
    std::vector<std::string> result;
    for (const Box& box : boxes)
        result.push_back(box.text);
    return result;
}

} // namespace testsupport
