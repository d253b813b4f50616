#pragma once

#include "fakes/await_task.h"

// The name the HTTP and settings suites use for awaitTask.
namespace test_support {

template <typename T> T runTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    return awaitTask(std::move(task), timeoutMs);
}

} // namespace test_support
