#pragma once

#include "TaskProcessingStrategy.h"

// The upscaling engine's interface: the common one; the engine sees the stop flag within a
// wait slice and stops its children itself.
class SR_TaskProcessingStrategy : public TaskProcessingStrategy
{
};
