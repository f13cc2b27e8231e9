// The program's resources: menu 1, accelerator table 1, icon 1 and dialogs 100, 200 and 300.
#pragma once

// Hands the resources to the window system. Call after WinInitialize, before the frame exists.
void RegisterResources();
