// How long the station takes to answer a command: from the CR of a line Pelmar sends to the ']'
// that ends its reply. Replies come in command order, so the send times wait in a queue and each
// ']' answers the oldest; a ']' with nothing outstanding is left alone. A command that is not
// answered within ANSWER_BOUND gets NO_ANSWER in the log, once. Window thread only.
#pragma once

#include "base/appdata.h"

#include <cstdint>

// The window timer that ends the wait for the oldest command's answer.
inline constexpr ULONG ID_ANSWER = 0x5E5;

inline constexpr ULONG ANSWER_BOUND = 2000; // milliseconds
inline constexpr PCSZ NO_ANSWER = "[no answer]";

// A command line's write has succeeded: its answer is awaited from now on, and the reader tells
// hwndClient of every ']' from now on. Without fMark an unanswered line is given up without
// NO_ANSWER (the init string, which goes to whatever peer each link start finds). A break
// gives up every line sent before it, unmarked: the station's reset loses their replies.
void NoteCommandSent(PAPPDATA pAppData, bool fMark);

// UM_PROMPTS: the oldest cPrompts commands are answered at msArrived; the last one's time goes
// to the status line and, with time stamps, to the recording's line that ends in that prompt.
// Prompts beyond the commands outstanding change nothing.
void NoteAnswers(PAPPDATA pAppData, uint64_t msArrived, ULONG cPrompts);

// ID_ANSWER: every command waiting ANSWER_BOUND or longer gets NO_ANSWER in the log and the
// recording, and is waited for no more.
void AnswerTimeUp(PAPPDATA pAppData);

// The link is closed by the user: no reply to the lines sent can come, and none is waited for.
void ForgetCommandsSent(PAPPDATA pAppData);
