#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the place of the browser for http and https while it lives, and keeps what was opened.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher();
    ~UrlCatcher() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url);
};
