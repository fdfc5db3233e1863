#pragma once
// The offscreen platform's screen made another size for a test's life (a small one, or the size a
// user's screen has), as the platform's own configuration sets it; the size before comes back after.
#include <QJsonObject>
#include <QSize>

namespace testing_support {

class ScreenSize {
public:
    explicit ScreenSize(QSize size);
    ~ScreenSize();
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;

    // False where the platform cannot be configured (another platform than offscreen).
    bool set() const { return set_; }

private:
    QJsonObject before_;
    bool set_ = false;
};

} // namespace testing_support
