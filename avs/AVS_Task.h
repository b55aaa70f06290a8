#pragma once

#include "TaskBasis.h"

#include <cstdint>
#include <string>
#include <vector>

// The stems a separation can produce.
enum AVS_MDXNet_Models_Type : int { Instrumental = 0, Vocals = 1 };

// One audio-separation job: the stems to produce from one input file and its time range.
class AVS_Task : public TaskBasis
{
public:
    AVS_Task();
    AVS_Task(const AVS_Task &other);
    AVS_Task &operator=(const AVS_Task &other);

    std::string getShowInfo() const;

    bool flag = true;
    int modelKind = 0;
    std::vector<AVS_MDXNet_Models_Type> modelTypes;
    int64_t durationMs = -1;
    int64_t inTimeMs = 0;
    int64_t outTimeMs = 0;
    std::string outDir;
};
