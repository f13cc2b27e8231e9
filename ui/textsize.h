// The log's text size: the point size of the view's font, changed in steps from 6 to 36 pt.
// Window thread only.
#pragma once

#include "base/appdata.h"

#include <string>

inline constexpr long TEXT_SIZE_MIN = 6;
inline constexpr long TEXT_SIZE_MAX = 36;
inline constexpr long TEXT_SIZE_NORMAL = 10;

// The font string ("12.System Monospaced") with the next size up (iSteps > 0), down
// (iSteps < 0) or the normal size (iSteps 0); a size outside the steps goes to the nearest.
// The face stays; a string without a size gets the face "System Monospaced".
std::string ResizedFont(const std::string& strFont, int iSteps);

// Gives the view the font ResizedFont makes of pszFont, through its presentation parameter,
// and keeps it in pszFont and the profile's "Font" key. Does nothing when the size stays.
void ChangeTextSize(PAPPDATA pAppData, int iSteps);
