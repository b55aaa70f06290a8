#pragma once

#include "TaskBasis.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class EncoderAnswers;

// One super-resolution job: one image or video, its range, model, output format and result.
class SR_Task : public TaskBasis
{
public:
    SR_Task();
    SR_Task(const SR_Task &other);
    SR_Task &operator=(const SR_Task &other);

    bool flag = true;
    int modelKind = 0;
    std::unordered_map<std::string, std::string> paramMap;
    int64_t durationMs = -1;
    int64_t inTimeMs = 0;
    int64_t outTimeMs = 0;
    std::string outDir;
    QImage thumbnail;
    QSize mediaSize{-1, -1};
    // A video whose picture is written deep (SR_VideoOutput::deepPicture), as the probe found.
    bool deepPicture = false;
    // A video's picture as the probe found it (SR_VideoSource): the shape of one stored pixel,
    // and the degrees it is turned clockwise when shown. mediaSize is its stored size.
    int pixelAspectNum = 1;
    int pixelAspectDen = 1;
    int rotation = 0;
    // The encoders' answers of the run the task belongs to, from Start's check on; null before
    // any run. The engine takes them rather than asking again.
    std::shared_ptr<EncoderAnswers> encoderAnswers;
    QString modelDir;
    QString modelName;

private:
    QString m_spare;
};
