#pragma once
// The one guard at every entry from Qt into the code (event overrides, slots, connected lambdas):
// a failure never unwinds through Qt's frames; it reaches Application->HandleException, which
// shows the error box, and the loop goes on.
#include <utility>

namespace vcl {

// Hands the exception being handled to Application->HandleException. Call only inside catch.
void handleCurrentException() noexcept;

template <class F>
void guarded(F&& body) noexcept
{
    try {
        std::forward<F>(body)();
    } catch (...) {
        handleCurrentException();
    }
}

}  // namespace vcl
