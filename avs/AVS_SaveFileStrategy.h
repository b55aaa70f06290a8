#pragma once

#include "AVS_SaveParams.h"

// Sink of audio: writes a request's channels to its path.
class AVS_SaveFileStrategy
{
public:
    virtual ~AVS_SaveFileStrategy() = default;
    virtual bool save(AVS_SaveParams &params) = 0; // true when the file was written
};
