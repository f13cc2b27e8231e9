// The wait of a paced sender for its line's prompt.
#include "ui/pacing.h"

#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwin.h"
#include "serial/link.h"
#include "ui/answertime.h"

void BeginPromptWait(PromptWait* pwait)
{
    pwait->msSent = PromptClockMs();
    pwait->fAwaiting = true;
    WatchPrompts();
}

void StartPromptBound(PAPPDATA pAppData, PromptWait* pwait)
{
    pwait->msWritten = PromptClockMs();
    pwait->hab = pAppData->hab;
    pwait->hwnd = pAppData->hwndClient;
    WinStartTimer(pwait->hab, pwait->hwnd, pwait->idTimer, ANSWER_BOUND);
}

bool TakePrompts(PromptWait* pwait, uint64_t msArrived, ULONG cPrompts)
{
    // A prompt read before the line went out answers an earlier command.
    if (!pwait->fAwaiting || cPrompts == 0 || msArrived < pwait->msSent)
        return false;
    EndPromptWait(pwait);
    return true;
}

bool PromptWaitTimeUp(PAPPDATA pAppData, PromptWait* pwait)
{
    WinStopTimer(pAppData->hab, pAppData->hwndClient, pwait->idTimer);
    if (!pwait->fAwaiting)
        return false;
    // A window timer may run a little early; the wait is the answer's own.
    const uint64_t msDue = pwait->msWritten + ANSWER_BOUND;
    const uint64_t msNow = PromptClockMs();
    if (msNow < msDue) {
        WinStartTimer(pAppData->hab, pAppData->hwndClient, pwait->idTimer, ULONG(msDue - msNow));
        return false;
    }
    AnswerTimeUp(pAppData);
    pwait->fAwaiting = false;
    return true;
}

void EndPromptWait(PromptWait* pwait)
{
    if (pwait->hwnd != 0)
        WinStopTimer(pwait->hab, pwait->hwnd, pwait->idTimer);
    pwait->fAwaiting = false;
}
