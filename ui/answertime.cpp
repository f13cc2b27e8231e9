#include "ui/answertime.h"

#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwin.h"
#include "serial/link.h"
#include "ui/statusline.h"
#include "view/logbuffer.h"
#include "view/recorder.h"

#include <deque>

namespace {

// Send times of the commands not answered yet, oldest first. A station that stops answering
// ages them out within ANSWER_BOUND, so the queue stays small.
std::deque<uint64_t> g_sent;

// Sets the timer to the oldest outstanding command's limit, or stops it.
void ArmTimer(PAPPDATA pAppData)
{
    if (g_sent.empty()) {
        WinStopTimer(pAppData->hab, pAppData->hwndClient, ID_ANSWER);
        return;
    }
    const uint64_t msDue = g_sent.front() + ANSWER_BOUND;
    const uint64_t msNow = PromptClockMs();
    // At least a millisecond: a timer of 0 would not run.
    const ULONG msLeft = msDue > msNow ? ULONG(msDue - msNow) : 1;
    WinStartTimer(pAppData->hab, pAppData->hwndClient, ID_ANSWER, msLeft);
}

} // namespace

void NoteCommandSent(PAPPDATA pAppData)
{
    WatchPrompts();
    g_sent.push_back(PromptClockMs());
    if (g_sent.size() == 1)
        ArmTimer(pAppData);
}

void NoteAnswers(PAPPDATA pAppData, uint64_t msArrived, ULONG cPrompts)
{
    if (g_sent.empty() || cPrompts == 0)
        return;
    uint64_t msSent = 0;
    for (; cPrompts > 0 && !g_sent.empty(); --cPrompts) {
        msSent = g_sent.front();
        g_sent.pop_front();
    }
    // The reader may have read the reply before the write call returned.
    ShowAnswerInStatusLine(long(msArrived > msSent ? msArrived - msSent : 0));
    ArmTimer(pAppData);
}

void AnswerTimeUp(PAPPDATA pAppData)
{
    const uint64_t msNow = PromptClockMs();
    while (!g_sent.empty() && g_sent.front() + ANSWER_BOUND <= msNow) {
        g_sent.pop_front();
        AppendNotice(pAppData, NO_ANSWER);
        RecordEvent(NO_ANSWER);
    }
    ArmTimer(pAppData);
}
