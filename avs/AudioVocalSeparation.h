#pragma once

// Carrier of a developer's manual test; nothing in the application uses it.
class AudioVocalSeparation
{
public:
    void test();

    int value = 0;
};
