#include "ui/answertime.h"

#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwin.h"
#include "serial/link.h"
#include "ui/statusline.h"
#include "view/logbuffer.h"
#include "view/recorder.h"

#include <deque>

namespace {

struct Sent {
    uint64_t ms; // on PromptClockMs
    bool fMark; // NO_ANSWER when it is given up
};

// The commands not answered yet, oldest first, all sent since break number g_cBreaks began. A
// station that stops answering ages them out within ANSWER_BOUND, so the queue stays small.
std::deque<Sent> g_sent;
ULONG g_cBreaks = 0;

// A break since the commands were sent: no reply to them will come.
void ForgetBeforeBreak()
{
    if (g_cBreaks != BreaksBegun()) {
        g_cBreaks = BreaksBegun();
        g_sent.clear();
    }
}

// Sets the timer to the oldest outstanding command's limit, or stops it.
void ArmTimer(PAPPDATA pAppData)
{
    if (g_sent.empty()) {
        WinStopTimer(pAppData->hab, pAppData->hwndClient, ID_ANSWER);
        return;
    }
    const uint64_t msDue = g_sent.front().ms + ANSWER_BOUND;
    const uint64_t msNow = PromptClockMs();
    // At least a millisecond: a timer of 0 would not run.
    const ULONG msLeft = msDue > msNow ? ULONG(msDue - msNow) : 1;
    WinStartTimer(pAppData->hab, pAppData->hwndClient, ID_ANSWER, msLeft);
}

} // namespace

void NoteCommandSent(PAPPDATA pAppData, bool fMark)
{
    WatchPrompts();
    ForgetBeforeBreak();
    g_sent.push_back({ PromptClockMs(), fMark });
    if (g_sent.size() == 1)
        ArmTimer(pAppData);
}

void NoteAnswers(PAPPDATA pAppData, uint64_t msArrived, ULONG cPrompts)
{
    ForgetBeforeBreak();
    if (g_sent.empty() || cPrompts == 0)
        return;
    uint64_t msSent = 0;
    for (; cPrompts > 0 && !g_sent.empty(); --cPrompts) {
        msSent = g_sent.front().ms;
        g_sent.pop_front();
    }
    // The reader may have read the reply before the write call returned.
    const ULONG msAnswer = msArrived > msSent ? ULONG(msArrived - msSent) : 0;
    ShowAnswerInStatusLine(long(msAnswer));
    RecordAnswerTime(msAnswer);
    ArmTimer(pAppData);
}

void AnswerTimeUp(PAPPDATA pAppData)
{
    ForgetBeforeBreak();
    const uint64_t msNow = PromptClockMs();
    while (!g_sent.empty() && g_sent.front().ms + ANSWER_BOUND <= msNow) {
        const bool fMark = g_sent.front().fMark;
        g_sent.pop_front();
        if (fMark) {
            AppendNotice(pAppData, NO_ANSWER);
            RecordEvent(NO_ANSWER);
        }
    }
    ArmTimer(pAppData);
}

void ForgetCommandsSent(PAPPDATA pAppData)
{
    g_sent.clear();
    ArmTimer(pAppData);
}
