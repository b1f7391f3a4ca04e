// Which links the program hands to the system's default handler, and the handing itself.
#pragma once

#include <QString>

namespace quillmap {

class Prompter;

// True for an http or https link with a host. A corpus may hold any text in its link
// fields; other schemes (file, javascript, a desktop's own handlers) are never opened.
bool IsWebLink(const QString &link);

// Hands a web link to the system's default handler through the prompter. When the system
// has no handler for it, a message box (exclamation, titled `title`) says so and names the
// link. Anything but a web link is not handed on; false then, and false after the message.
bool OpenWebLink(Prompter &prompter, const QString &link, const QString &title);

} // namespace quillmap
