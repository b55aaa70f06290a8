#pragma once

#include "AVS_SaveFileStrategy.h"

// Writes a save request as a 16-bit WAV file.
class AVS_WAVFileSaveStrategy : public AVS_SaveFileStrategy
{
public:
    bool save(AVS_SaveParams &params) override;
};
