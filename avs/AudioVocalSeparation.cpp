/*
 * Prints a fixed line to standard output as a manual test.
 */
#include "AudioVocalSeparation.h"

#include <iostream>

void AudioVocalSeparation::test()
{
    std::cout << "测试函数" << std::endl;
}
