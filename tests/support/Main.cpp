#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

/// Tests force addresses and flash firmware, so they never run on the machine's own network.
[[noreturn]] void RestartInPrivateNetwork(int argc, char** argv)
{
    std::vector<const char*> arguments{ZQ_SOURCE_DIR "/scripts/private-net"};
    arguments.insert(arguments.end(), argv, argv + argc + 1);
    execv(arguments[0], const_cast<char**>(arguments.data()));
    std::perror(arguments[0]);
    std::exit(EXIT_FAILURE);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("ZQ_PRIVATE_NET"))
        RestartInPrivateNetwork(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
