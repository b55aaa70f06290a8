/*
 * Builds an upscaling task with its default parameters, and copies one member by member with the
 * base part first. The copy constructor and the assignment list the same fields, so a field added
 * to the class must go into both.
 */
#include "SR_Task.h"

SR_Task::SR_Task()
    : TaskBasis("name", "description")
{
    paramMap.max_load_factor(1.0f);
    // The "-m" and "-n" entries start empty, while "-f" starts as "jpg" and "-s" as "4".
    paramMap.insert({"-m", ""});
    paramMap.insert({"-n", ""});
    paramMap.insert({"-f", "jpg"});
    paramMap.insert({"-s", "4"});
}

// Copying encoderAnswers shares one answers object between the copy and the original, so both see
// the same run's answers.
SR_Task::SR_Task(const SR_Task &other)
    : TaskBasis(other)
    , flag(other.flag)
    , modelKind(other.modelKind)
    , paramMap(other.paramMap)
    , durationMs(other.durationMs)
    , inTimeMs(other.inTimeMs)
    , outTimeMs(other.outTimeMs)
    , outDir(other.outDir)
    , thumbnail(other.thumbnail)
    , mediaSize(other.mediaSize)
    , deepPicture(other.deepPicture)
    , pixelAspectNum(other.pixelAspectNum)
    , pixelAspectDen(other.pixelAspectDen)
    , rotation(other.rotation)
    , encoderAnswers(other.encoderAnswers)
    , modelDir(other.modelDir)
    , modelName(other.modelName)
    , m_spare(other.m_spare)
{
}

SR_Task &SR_Task::operator=(const SR_Task &other)
{
    // Assigning a task to itself returns at once and copies nothing.
    if (this == &other)
        return *this;
    // The base part is assigned first, then the same fields in the same order as the copy
    // constructor.
    TaskBasis::operator=(other);
    flag = other.flag;
    modelKind = other.modelKind;
    paramMap = other.paramMap;
    durationMs = other.durationMs;
    inTimeMs = other.inTimeMs;
    outTimeMs = other.outTimeMs;
    outDir = other.outDir;
    thumbnail = other.thumbnail;
    mediaSize = other.mediaSize;
    deepPicture = other.deepPicture;
    pixelAspectNum = other.pixelAspectNum;
    pixelAspectDen = other.pixelAspectDen;
    rotation = other.rotation;
    encoderAnswers = other.encoderAnswers;
    modelDir = other.modelDir;
    modelName = other.modelName;
    m_spare = other.m_spare;
    return *this;
}
