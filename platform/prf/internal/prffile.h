// The profile's file: read whole, created when missing, replaced atomically.
#pragma once

#include <sys/types.h>

#include <string>

namespace prf {

// Reads the regular file, creating it empty when it does not exist. Returns 0 and the text and
// the file's permission bits, or an errno value (EINVAL for something not a regular file).
int ReadOrCreateFile(const std::string& strName, std::string& strText, mode_t& mode);

// Replaces the file's contents: writes a temporary file in the same directory, syncs it, gives
// it the permission bits (and the old file's owner and group where this process may) and renames
// it over the file (a symbolic link is followed, so the
// link stays). A file the user may not write is refused (EACCES). Returns 0 or an errno value;
// on failure the file is as it was and the temporary file is gone.
int ReplaceFile(const std::string& strName, const std::string& strText, mode_t mode);

} // namespace prf
