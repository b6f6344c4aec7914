#pragma once

#include <cstdint>

// What the archive layer needs of a progress indicator; the window adapts its status-bar progress bar to
// it, the command-line tool draws a bar on the terminal.
class TProgressIndicator {
public:
    virtual ~TProgressIndicator() = default;
    virtual void SetMax(std::int32_t value) = 0;
    virtual void SetPosition(std::int32_t value) = 0;
    virtual std::int32_t Max() const = 0;
};
