/*
 * Lets a link reach the desktop only after QUrl has parsed it and found a host and a web scheme;
 * OpenWebLink runs that test itself, so its callers need not.
 */
#include "platform/WebLink.h"

#include "platform/Prompter.h"

#include <QUrl>

namespace quillmap {

bool IsWebLink(const QString &link) {
    const QUrl url(link, QUrl::TolerantMode);
    // A bare "example.com" parses as a relative path without a host, so it is refused here.
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme(); // QUrl gives schemes in lower case
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenWebLink(Prompter &prompter, const QString &link, const QString &title) {
    if (!IsWebLink(link)) return false;
    if (prompter.OpenLink(link)) return true;
    prompter.Message(BoxStyle::OkExclamation, title,
                     QStringLiteral("The link could not be opened: this system has no web browser or other "
                                    "program set up to open it.\n\n") +
                         link);
    return false;
}

} // namespace quillmap
