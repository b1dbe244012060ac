// A platform service that tests may replace for the length of a scope.
#pragma once

#include <functional>
#include <utility>

namespace platform {

template <class Signature>
class Seam;

template <class Result, class... Args>
class Seam<Result(Args...)> {
public:
    using Function = std::function<Result(Args...)>;

    explicit Seam(Function real) : current_(std::move(real)) {}

    Result operator()(Args... args) const { return current_(std::forward<Args>(args)...); }

    // Puts the previous function back when it goes out of scope.
    class [[nodiscard]] Replacement {
    public:
        Replacement(Seam& seam, Function replacement) : seam_(seam), previous_(std::move(seam.current_)) {
            seam_.current_ = std::move(replacement);
        }
        ~Replacement() { seam_.current_ = std::move(previous_); }
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;

    private:
        Seam& seam_;
        Function previous_;
    };

    Replacement Replace(Function replacement) { return Replacement(*this, std::move(replacement)); }

private:
    Function current_;
};

}  // namespace platform
