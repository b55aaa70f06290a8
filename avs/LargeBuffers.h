#pragma once

#include <cstddef>
#include <vector>

// Storage for whole channels of audio. Large blocks ask Linux for transparent huge pages before
// they are first touched, so filling ten minutes of a channel costs a few hundred page faults
// instead of about a hundred thousand.
class LargeBuffers
{
public:
    // Capacity for at least n samples; the contents are kept.
    static void reserve(std::vector<double> &v, std::size_t n);
    // Grows v to n samples, the new ones 0; the capacity at least doubles when it must grow.
    static void grow(std::vector<double> &v, std::size_t n);
    // n zeros, reusing v's storage when it is large enough.
    static void zeroed(std::vector<double> &v, std::size_t n);
};
