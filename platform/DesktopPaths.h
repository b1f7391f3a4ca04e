// Where this desktop keeps the user's configuration and the programs on the search path.
#pragma once

#include <QString>

namespace quillmap {

// The user's configuration folder: XDG_CONFIG_HOME when it is set to an absolute path,
// otherwise ~/.config.
QString UserConfigFolder();

// The first folder of PATH that holds an executable regular file named `program`, as an
// absolute path without a trailing slash; empty when none does. Empty PATH entries are skipped.
QString FolderOnPathHolding(const QString &program);

// True for an existing regular file (symbolic links followed); false for folders and for "".
bool IsExistingFile(const QString &path);

} // namespace quillmap
