#pragma once
// The wait for another program's hold on a folder as a test sets it (see common::SetWait).
#include "common/file.h"

namespace testing_support {

// Sets the wait for its life and gives the one before back when it ends.
class WaitAs {
public:
    explicit WaitAs(common::SetWait wait) : before_(common::setSetWait(std::move(wait))) {}
    ~WaitAs() { common::setSetWait(std::move(before_)); }
    WaitAs(const WaitAs&) = delete;
    WaitAs& operator=(const WaitAs&) = delete;

private:
    common::SetWait before_;
};

} // namespace testing_support
