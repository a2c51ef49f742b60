// The rate-us prompt: a hook with nothing behind it on this platform.
#pragma once

class RateUsUtil {
public:
    static void showDialog() {}
};
