#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tarnwick_testing
{

// Sets an environment variable while it lives, and then puts back what was there.
class ScopedVariable
{
public:
    ScopedVariable(std::string name, const std::string& value)
        : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
        {
            old_ = old;
        }
        ::setenv(name_.c_str(), value.c_str(), 1);
    }

    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    ~ScopedVariable()
    {
        if (old_)
        {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        }
        else
        {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace tarnwick_testing
