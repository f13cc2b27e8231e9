// The folder the file dialogs open in: the one of the file last chosen in either of them (Save
// Log As..., Record to File...), for as long as the program runs. Window thread only.
#pragma once

#include "platform/pm/pmfiledlg.h"

// Proposes pszName in the folder last used (the current folder before any choice) as the
// dialog's szFullFile.
void ProposeFile(FILEDLG& fild, PCSZ pszName);

// Keeps the folder of the path chosen in the dialog, when one was chosen.
void RememberFolder(const FILEDLG& fild);
