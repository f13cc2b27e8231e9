// The folder the file dialogs open in: the one of the file last chosen in either of them (Save
// Log As..., Record to File...), for as long as the program runs. Window thread only.
#pragma once

#include "platform/pm/pmfiledlg.h"

// Runs the file dialog that fild describes over hwndOwner, proposing pszName in the folder last
// used (the current folder before any choice), and keeps the chosen path's folder. Returns
// whether a file was chosen (its path in fild.szFullFile).
bool ChooseFile(HWND hwndOwner, FILEDLG& fild, PCSZ pszName);
