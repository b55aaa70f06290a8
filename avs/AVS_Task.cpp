/*
 * Construction and copying of a separation job: copies go through TaskBasis first, then copy the
 * job's own fields.
 */
#include "AVS_Task.h"

AVS_Task::AVS_Task()
    : TaskBasis("name", "description")
{}

// Each field of AVS_Task is listed here and in operator=; a new field left out of either is lost
// on copy.
AVS_Task::AVS_Task(const AVS_Task &other)
    : TaskBasis(other)
    , flag(other.flag)
    , modelKind(other.modelKind)
    , modelTypes(other.modelTypes)
    , durationMs(other.durationMs)
    , inTimeMs(other.inTimeMs)
    , outTimeMs(other.outTimeMs)
    , outDir(other.outDir)
{}

AVS_Task &AVS_Task::operator=(const AVS_Task &other)
{
    // Self-assignment returns before touching anything.
    if (this == &other)
        return *this;
    TaskBasis::operator=(other);
    flag = other.flag;
    modelKind = other.modelKind;
    modelTypes = other.modelTypes;
    durationMs = other.durationMs;
    inTimeMs = other.inTimeMs;
    outTimeMs = other.outTimeMs;
    outDir = other.outDir;
    return *this;
}

std::string AVS_Task::getShowInfo() const
{
    // A fixed text; a row's info comes from AVS_Task_QTtool::getShowInfo.
    return "信息";
}
