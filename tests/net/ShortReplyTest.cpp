// A short reply written by its worker, on a real socket pair.
#include "net/server/ShortReply.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The sweep takes a busy connection whose client has gone for one left waiting, unless its reply is known to
// be leaving: a client that takes its answer and hangs up before the worker has said so was closed as gone.
TEST(ShortReply, ItsWorkerIsToldBeforeTheClientCanHaveTheFirstByte) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    net::AsyncSocket socket{net::Socket(pair[0])};
    bool told = false;
    ssize_t seenWhenTold = 0;
    const wire::ServedReply served = wire::SendShortReply(*socket.Sender(), wire::Message{207, "0", {}}, [&] {
        char byte = 0;
        told = true;
        seenWhenTold = ::recv(pair[1], &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    });
    EXPECT_TRUE(told);
    EXPECT_EQ(seenWhenTold, -1) << "the client could already read the reply";
    EXPECT_TRUE(served.encoded);
    EXPECT_TRUE(served.rest.empty());
    char byte = 0;
    EXPECT_EQ(::recv(pair[1], &byte, 1, MSG_DONTWAIT | MSG_PEEK), 1);
    ::close(pair[1]);
}

} // namespace
