// The program's resources: menu 1, accelerator table 1 and icon 1.
#pragma once

// Hands the resources to the window system. Call after WinInitialize, before the frame exists.
void RegisterResources();
