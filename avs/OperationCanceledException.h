#pragma once

#include <stdexcept>
#include <string>

// Thrown by an engine when it sees the stop flag.
class OperationCanceledException : public std::runtime_error
{
public:
    explicit OperationCanceledException(const std::string &text = "Operation canceled.")
        : std::runtime_error(text)
    {}
};
