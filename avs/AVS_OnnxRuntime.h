#pragma once

#include <onnxruntime_cxx_api.h>

#include <cstdint>
#include <memory>
#include <string>

// The process's one ONNX Runtime environment and the checks a separation model must pass.
class AVS_OnnxRuntime
{
public:
    // Created on first use (log level warning, identifier ""), kept until exit.
    static Ort::Env &env();

    // A session over the model file; throws Ort::Exception when the runtime cannot read it.
    static std::unique_ptr<Ort::Session> openSession(const std::string &path);

    // Exactly one four-dimensional float input named "input" of shape [batch, 4, F, T] with F >= 3
    // and T >= 1 both fixed and usable (usableSizes), and a float output named "output" of the
    // same shape. On success fills F and T; otherwise returns false with the reason in why.
    static bool checkSeparationModel(Ort::Session &session, int64_t &F, int64_t &T,
                                     std::string &why);
    // F >= 3 and T >= 1, small enough that n_fft = 2 * F and T fit the transforms' int sizes.
    static bool usableSizes(int64_t F, int64_t T);
    // The usableSizes condition as text.
    static const char *const sizeRule;
};
