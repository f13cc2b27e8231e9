// Send File...: a text file of commands goes to the station a line at a time, each line after
// the prompt that answers the one before it, or after ANSWER_BOUND without one. Window thread
// only.
#pragma once

#include "base/appdata.h"

#include <cstdint>
#include <string>

// Posted by the sender to the view for its next line; ClientWindowProc hands it to
// SendFileNext.
inline constexpr ULONG UM_SENDFILE = 0x1022;

// The window timer that ends the wait for a line's prompt.
inline constexpr ULONG ID_SENDFILE = 0x5E6;

// A larger file is refused: it is a list of commands, not a log.
inline constexpr ULONG SENDFILE_MAX_BYTES = 1024 * 1024;

// Asks for the file in the file dialog and sends it.
void SendFileDialog(PAPPDATA pAppData);

// Reads the file at pszPath and sends it. Blank lines and lines that begin with '#' are left
// out; "\r\n" and "\n" end a line. Before the first line goes out every line is checked: one
// that does not fit into the command line or holds a character code page 437 has no byte for
// refuses the file with a box that names its line number, and nothing is sent. Returns whether
// the sending began.
bool SendFileFrom(PAPPDATA pAppData, PCSZ pszPath);

// Whether a file is being sent.
bool SendingFile();

// Whether the line being typed is one of the file's.
bool SendFileTyping();

// Ends the sending (Esc, the menu, the emergency stop): the lines not sent yet are dropped and
// the log says how many went out.
void StopSendingFile(PAPPDATA pAppData);

// UM_SENDFILE: types the next line.
void SendFileNext(PAPPDATA pAppData);

// UM_PROMPTS: prompts that arrived at msArrived (PromptClockMs) answer the line sent last.
void SendFilePrompts(PAPPDATA pAppData, uint64_t msArrived, ULONG cPrompts);

// ID_SENDFILE: the line sent last has had no prompt within ANSWER_BOUND.
void SendFileTimeUp(PAPPDATA pAppData);

// Ends the sending whose line just failed to go out and gives the line of the failure's box
// that says so; empty when no file is being sent.
std::string StopFailedSendFile(PAPPDATA pAppData);
