#pragma once

#include <string>
#include <vector>

// A request to write audio to a file.
struct AVS_SaveParams
{
    bool flag = true;
    std::string path;
    std::vector<std::vector<double>> *audio = nullptr; // not owned
    int sampleRate = 44100;
};
