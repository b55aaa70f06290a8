#pragma once

#include <QObject>
#include <QTime>

// A time of day built from milliseconds, shown as "hh:mm:ss" or "hh:mm:ss,zzz". One day or
// more, or a negative value, gives the null time, whose text is empty.
class SRTQTime : public QObject, public QTime
{
    Q_OBJECT

public:
    explicit SRTQTime(QObject *parent = nullptr);
    explicit SRTQTime(long long ms);

    qint64 getAllms() const;
    bool fromSRTString(const QString &text);
};
