#include "platform/WebLink.h"

#include <QUrl>

namespace quillmap {

bool IsWebLink(const QString &link) {
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme(); // QUrl gives schemes in lower case
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace quillmap
