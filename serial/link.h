// The link: (re)starting it and the reader thread that files received bytes into the log.
#pragma once

#include "base/appdata.h"

#include <cstdint>

// Posted to hwndClient around the init string's characters: mp1 TRUE before the first, FALSE
// after its CR. The keyboard sets a half-typed line aside in between, so that the init string
// goes out as a line of its own, and keeps it out of command recall. mp2 is TRUE with mp1 when
// the link's watch has restored the link: an init string that cannot go out then is a mark in
// the log, not a box (a server that drops every connection would stack one box per try).
inline constexpr ULONG UM_INITSTRING = 0x1012;

// Posted by the reader to hwndClient once the prompt ']' that ends the init string's reply has
// arrived (AwaitInitReply).
inline constexpr ULONG UM_INITREPLY = 0x1014;

// Posted by the reader to hwndClient, once WatchPrompts was called, for a block that held ']'
// when no UM_PROMPTS is waiting already; what it tells of is taken with TakeReceivedPrompts.
inline constexpr ULONG UM_PROMPTS = 0x1016;

// What the log and the recording show where the input flush after a break may have cut the
// station's text.
inline constexpr PCSZ INPUT_DISCARDED = "[input discarded after break]";

// Posts the init string to hwndClient as typed characters and a CR, between the two
// UM_INITSTRING messages; nothing for an empty one. Window thread.
void PostInitString(PAPPDATA pAppData);

// With fAwait, the next ']' the reader receives is told to hwndClient by posting UM_INITREPLY,
// once; without, nothing is awaited any more. Window thread.
void AwaitInitReply(bool fAwait);

// From now on the reader tells hwndClient of every ']' it receives (UM_PROMPTS). Until
// the first call it posts none, so that a log of text only costs nothing more. Any thread.
void WatchPrompts();

// UM_PROMPTS: how many ']' the reader received since the last call, and in *pmsArrived the
// arrival on PromptClockMs of the block that held the last of them. Window thread.
ULONG TakeReceivedPrompts(uint64_t* pmsArrived);

// A monotonic millisecond count, the clock of UM_PROMPTS. Any thread.
uint64_t PromptClockMs();

// How many breaks have begun since the start: a break resets the station, whose replies to the
// lines sent before it are lost. Any thread.
ULONG BreaksBegun();

// Called as a break begins: the station's text that the reader receives from now on may be cut
// by the input flush that ends the break.
void NoteBreakBegun();

// Flushes the device's input queue. When the station sent anything since NoteBreakBegun, the
// flush may have cut a line: the log and the recording get INPUT_DISCARDED on a line of its own
// at that place, and the read that was under way across the flush is dropped whole, so that no
// line spliced from two looks like one the station sent. Window thread.
// Locking: takes the reader's append lock, and the log lock under it.
void FlushLinkInput(PAPPDATA pAppData);

// The rest of StartLink (serial/linkstate.h) once the device is open: stores hf in hCom, starts the
// reader and, for a character device, configures the line, sends a break and posts the init string.
// The link must be stopped. Returns as StartLink does; hf is left open even when no reader starts.
// Window thread. Locking: as StartLink.
ULONG StartOpenedLink(PAPPDATA pAppData, HFILE hf);

// Closes hCom and waits for the reader to end; afterwards hCom and tidReader are 0. Window thread.
// Locking: the caller must not hold the log lock, which the reader may be waiting for.
void StopLink(PAPPDATA pAppData);

// Whether a StartLink or StartOpenedLink is under way further up the window thread's stack (a
// message box of a failed step dispatches messages while it waits). Window thread.
bool LinkStarting();

// Posted by SendBreak to hwndClient when the break is over, behind the keys typed during it;
// cBreakOversQueued counts those not yet handled.
inline constexpr ULONG UM_BREAKOVER = 0x1011;

// Holds a 1000 ms break between a 200 ms pause and a 600 ms pause, then flushes output and input
// (FlushLinkInput, which marks a cut in the station's text). The window keeps painting during
// the pauses; input and posted messages wait until the caller is back in its message loop. Ends
// by posting UM_BREAKOVER. Returns false when the device cannot carry a break (raw TCP).
bool SendBreak(PAPPDATA pAppData);

// Held by a start for as long as it runs, so that LinkStarting tells it. Window thread.
class LinkStartScope {
public:
    LinkStartScope();
    ~LinkStartScope();
    LinkStartScope(const LinkStartScope&) = delete;
    LinkStartScope& operator=(const LinkStartScope&) = delete;
};
