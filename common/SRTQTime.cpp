/*
 * Converts between milliseconds, SRT timestamp text and the time of day this object also is.
 */
#include "SRTQTime.h"

SRTQTime::SRTQTime(QObject *)
    : QObject(nullptr)
{}

// For 3723456 ms: s = 3723, hour 1, minute 123 / 60 = 2, second 3, millisecond 456. 86400000 gives
// hour 24, and -500 gives millisecond -500, so both become the null time.
SRTQTime::SRTQTime(long long ms)
    : QObject(nullptr)
{
    const long long s = ms / 1000;
    const long long hour = ms / 3600000;
    const long long minute = (s % 3600) / 60;
    const long long second = s % 60;
    const long long millisecond = ms - s * 1000;
    if (hour < 0 || hour > 23 || minute < 0 || second < 0 || millisecond < 0) {
        setHMS(-1, -1, -1, -1); // null time
        return;
    }
    setHMS(int(hour), int(minute), int(second), int(millisecond));
}

qint64 SRTQTime::getAllms() const
{
    return (qint64(hour()) * 3600 + minute() * 60 + second()) * 1000 + msec();
}

bool SRTQTime::fromSRTString(const QString &text)
{
    const QTime parsed = QTime::fromString(text, QStringLiteral("hh:mm:ss,zzz"));
    if (!parsed.isValid())
        return false;
    setHMS(parsed.hour(), parsed.minute(), parsed.second(), parsed.msec());
    return true;
}
