/*
 * Saves a request's audio as WAV at the request's sample rate; a request without audio fails.
 */
#include "AVS_WAVFileSaveStrategy.h"

#include "WavFileWriter.h"

bool AVS_WAVFileSaveStrategy::save(AVS_SaveParams &params)
{
    if (!params.audio)
        return false;
    WavFileWriter writer;
    writer.sampleRate = params.sampleRate;
    return writer.setBuffer(*params.audio) && writer.saveWave(params.path);
}
