// Pacing by the prompt: a sender of several command lines sends each after the ']' that answers
// the one before it, or after ANSWER_BOUND without one. Send File and a paste of several lines
// each keep a PromptWait and hand it the reader's prompts and their own timer's ticks. Window
// thread only.
#pragma once

#include "base/appdata.h"

#include <cstdint>

struct PromptWait {
    ULONG idTimer = 0; // the sender's window timer
    bool fAwaiting = false; // the line sent last waits for its prompt
    uint64_t msSent = 0; // when it went out, on PromptClockMs
    uint64_t msWritten = 0; // when its write had returned: the bound runs from here
    HAB hab = 0; // where the timer runs, once started
    HWND hwnd = 0;
};

// Before the line's CR is typed: the reader reports prompts from now on, and one that came
// before this answers an earlier command.
void BeginPromptWait(PromptWait* pwait);

// The line's write has returned: ANSWER_BOUND runs from now on, on the timer of hwndClient.
void StartPromptBound(PAPPDATA pAppData, PromptWait* pwait);

// UM_PROMPTS: whether these prompts end the wait.
bool TakePrompts(PromptWait* pwait, uint64_t msArrived, ULONG cPrompts);

// The wait's timer has run: whether the bound is over without a prompt. The line's NO_ANSWER
// is then in the log, before whatever the sender sends next.
bool PromptWaitTimeUp(PAPPDATA pAppData, PromptWait* pwait);

// The sender has stopped: the wait ends and its timer with it.
void EndPromptWait(PromptWait* pwait);
