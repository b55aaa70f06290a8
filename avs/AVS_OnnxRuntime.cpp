#include "AVS_OnnxRuntime.h"

#include <QByteArray>
#include <QtGlobal>

#include <climits>
#include <vector>

namespace {

std::string shapeText(const std::vector<int64_t> &shape)
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

// Element type and shape of a tensor port; false when the port is not a tensor.
bool tensorPort(const Ort::TypeInfo &info, ONNXTensorElementDataType &type,
                std::vector<int64_t> &shape)
{
    if (info.GetONNXType() != ONNX_TYPE_TENSOR)
        return false;
    auto tensor = info.GetTensorTypeAndShapeInfo();
    type = tensor.GetElementType();
    shape = tensor.GetShape();
    return true;
}

} // namespace

const char *const AVS_OnnxRuntime::sizeRule =
    "F >= 3 and T >= 1 (F at most 1073741823, T at most 2147483647)";

bool AVS_OnnxRuntime::usableSizes(int64_t F, int64_t T)
{
    return F >= 3 && F <= INT_MAX / 2 && T >= 1 && T <= INT_MAX;
}

Ort::Env &AVS_OnnxRuntime::env()
{
    // Never destroyed: sessions of objects that outlive static destruction stay valid.
    static Ort::Env *environment = [] {
        // The runtime's telemetry leaves "mat-debug-<pid>.log" and ".ses" files in the
        // temporary folder of every process that loads it; it reads this switch when the
        // environment is made.
        if (qEnvironmentVariableIsEmpty("ORT_DISABLE_TELEMETRY"))
            qputenv("ORT_DISABLE_TELEMETRY", QByteArrayLiteral("1"));
        auto *made = new Ort::Env(ORT_LOGGING_LEVEL_WARNING, "");
        made->DisableTelemetryEvents();
        return made;
    }();
    return *environment;
}

std::unique_ptr<Ort::Session> AVS_OnnxRuntime::openSession(const std::string &path)
{
    // Between runs the engine's own threads transform the next chunk: the runtime's threads
    // must not spin on the cores meanwhile.
    Ort::SessionOptions options;
    options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    return std::make_unique<Ort::Session>(env(), path.c_str(), options);
}

bool AVS_OnnxRuntime::checkSeparationModel(Ort::Session &session, int64_t &F, int64_t &T,
                                           std::string &why)
{
    Ort::AllocatorWithDefaultOptions allocator;
    if (session.GetInputCount() != 1) {
        why = "the model must have exactly one input, it has " +
              std::to_string(session.GetInputCount());
        return false;
    }
    const std::string inputName = session.GetInputNameAllocated(0, allocator).get();
    if (inputName != "input") {
        why = "the model's input is named \"" + inputName + "\", not \"input\"";
        return false;
    }
    ONNXTensorElementDataType type;
    std::vector<int64_t> shape;
    if (!tensorPort(session.GetInputTypeInfo(0), type, shape) ||
        type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
        why = "the model's input is not a float tensor";
        return false;
    }
    if (shape.size() != 4 || shape[1] != 4 || !usableSizes(shape[2], shape[3])) {
        why = "the model's input shape " + shapeText(shape) +
              " is not [batch, 4, F, T] with fixed " + sizeRule;
        return false;
    }

    int outputIndex = -1;
    for (size_t i = 0; i < session.GetOutputCount(); ++i) {
        if (std::string(session.GetOutputNameAllocated(i, allocator).get()) == "output")
            outputIndex = int(i);
    }
    if (outputIndex < 0) {
        why = "the model has no output named \"output\"";
        return false;
    }
    ONNXTensorElementDataType outType;
    std::vector<int64_t> outShape;
    if (!tensorPort(session.GetOutputTypeInfo(outputIndex), outType, outShape) ||
        outType != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
        why = "the model's output is not a float tensor";
        return false;
    }
    if (outShape.size() != 4 || outShape[1] != shape[1] || outShape[2] != shape[2] ||
        outShape[3] != shape[3]) {
        why = "the model's output shape " + shapeText(outShape) + " differs from its input shape " +
              shapeText(shape);
        return false;
    }
    F = shape[2];
    T = shape[3];
    return true;
}
