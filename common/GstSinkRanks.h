#pragma once

// Qt's GStreamer backend registers its own video and subtitle sinks ("qtvideosink",
// "qtsubtitlesink") with a rank that lets decodebin autoplug them. A sink made that way has no
// Qt renderer behind it and crashes in its constructor, which is what an audio decoder run on a
// video file does once any video output has existed in the process. Lowering their rank to
// none keeps them out of autoplugging; Qt itself makes them by type, not by rank.
class GstSinkRanks
{
public:
    GstSinkRanks() = delete;

    // Call after a Qt video output was made and before a decoder starts; cheap, any thread.
    // Does nothing where GStreamer is not loaded.
    static void keepQtSinksOutOfAutoplug();
};
