#include "utils/ssh_password.h"

namespace {

std::function<QString()>& testSource()
{
    static std::function<QString()> source;
    return source;
}

// The settings record does not carry the protected SSH credential yet: until it does, the
// answer is the empty password.
QString storedSshPassword()
{
    return QString();
}

} // namespace

QString sshPasswordCallback()
{
    if (const auto& source = testSource())
        return source();
    return storedSshPassword();
}

namespace ssh_password {

void setSourceForTests(std::function<QString()> source)
{
    testSource() = std::move(source);
}

} // namespace ssh_password
