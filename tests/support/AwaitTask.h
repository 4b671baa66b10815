#pragma once

#include <QCoroTask>
#include <QTest>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace awaittask_detail {

template <typename T> using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<Stored<T>>& result,
                     std::exception_ptr& error) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result.emplace();
        } else {
            result.emplace(co_await task);
        }
    } catch (...) {
        error = std::current_exception();
        result.emplace();
    }
}

} // namespace awaittask_detail

// Runs the event loop until the task finishes and returns its result, or rethrows its exception.
// A task still running after a generous minute fails the test with std::runtime_error.
template <typename T> T awaitTask(QCoro::Task<T> task) {
    std::optional<awaittask_detail::Stored<T>> result;
    std::exception_ptr error;
    awaittask_detail::settle(std::move(task), result, error);
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 60'000)) {
        throw std::runtime_error("the task did not finish");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}
