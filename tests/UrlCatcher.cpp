/*
 * While alive, routes QDesktopServices opens of http and https links to open(), which appends each
 * URL to urls; destruction unregisters both.
 */
#include "UrlCatcher.h"

#include <QDesktopServices>

UrlCatcher::UrlCatcher()
{
    QDesktopServices::setUrlHandler("https", this, "open");
    QDesktopServices::setUrlHandler("http", this, "open");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

void UrlCatcher::open(const QUrl &url)
{
    urls << url;
}
