// Which links the program hands to the system's default handler.
#pragma once

#include <QString>

namespace quillmap {

// True for an http or https link with a host. A corpus may hold any text in its link
// fields; other schemes (file, javascript, a desktop's own handlers) are never opened.
bool IsWebLink(const QString &link);

} // namespace quillmap
